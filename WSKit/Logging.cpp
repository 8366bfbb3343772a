/*
 * Defines the Webshare logging category that the header declares.
 */
#include "WSKit/Logging.h"

namespace WSKit {

Q_LOGGING_CATEGORY(lcWebshare, "tavio.webshare")

} // namespace WSKit
