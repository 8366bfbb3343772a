#pragma once

#include <QLoggingCategory>

namespace tavio {

// The player subsystem's one logging category ("tavio.player").
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)

} // namespace tavio
