/*
 * Defines the watch history's logging category under its dotted name.
 */
#include "Tavio_tvOS/watch_history/WatchHistoryLog.h"

namespace tavio {

Q_LOGGING_CATEGORY(lcWatchHistory, "tavio.watchhistory")

} // namespace tavio
