#pragma once

#include <QLoggingCategory>

// The app core's one logging category ("tavio.core"). Lines are printed as written.
Q_DECLARE_LOGGING_CATEGORY(lcCore)
