/*
 * Defines the "tavio.settings" logging category that the header declares.
 */
#include "Tavio_tvOS/settings/SettingsLog.h"

namespace tavio {

Q_LOGGING_CATEGORY(lcSettings, "tavio.settings")

} // namespace tavio
