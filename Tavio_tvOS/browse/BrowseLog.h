#pragma once

#include <QLoggingCategory>

namespace tavio {

// The browse screens' console lines ("Recieved: 30", "Fetching page: 2") and diagnostics.
Q_DECLARE_LOGGING_CATEGORY(lcBrowse)

} // namespace tavio
