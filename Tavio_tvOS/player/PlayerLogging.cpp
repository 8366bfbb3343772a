/*
 * Defines the category the header declares, under the name "tavio.player".
 */
#include "Tavio_tvOS/player/PlayerLogging.h"

namespace tavio {

Q_LOGGING_CATEGORY(lcPlayer, "tavio.player")

} // namespace tavio
