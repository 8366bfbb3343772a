/*
 * Defines the title page's logging category, filtered under the name tavio.detail.
 */
#include "Tavio_tvOS/detail/DetailLog.h"

namespace tavio {

Q_LOGGING_CATEGORY(lcDetail, "tavio.detail")

} // namespace tavio
