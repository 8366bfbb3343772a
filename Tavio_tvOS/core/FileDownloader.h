#pragma once

namespace tavio {

// The place for fetching files onto the device. It holds nothing and does nothing: the app streams
// every title and keeps no files to watch offline.
class FileDownloader final {};

} // namespace tavio
