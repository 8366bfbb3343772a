#pragma once

#include <QLoggingCategory>

// The platform layer's one logging category ("tavio.platform").
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
