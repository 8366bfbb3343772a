#pragma once

#include <QLoggingCategory>

namespace tavio {

// The title page's console lines ("[SHOW-DETAIL] Init", "[DEINIT] Streams", the trailer lookup's
// "Error: " and "VideoURL: ") and diagnostics.
Q_DECLARE_LOGGING_CATEGORY(lcDetail)

} // namespace tavio
