#pragma once

#include <QLoggingCategory>

namespace tavio {

// The settings screens' console lines ("Trying to login").
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

} // namespace tavio
