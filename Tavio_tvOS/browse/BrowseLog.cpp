/*
 * Defines the browse screens' log category, named "tavio.browse".
 */
#include "Tavio_tvOS/browse/BrowseLog.h"

namespace tavio {

Q_LOGGING_CATEGORY(lcBrowse, "tavio.browse")

} // namespace tavio
