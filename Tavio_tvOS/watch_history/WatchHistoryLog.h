#pragma once

#include <QLoggingCategory>

namespace tavio {

// The watch history's console lines ("[CORE-DATA] ...") and diagnostics.
Q_DECLARE_LOGGING_CATEGORY(lcWatchHistory)

} // namespace tavio
