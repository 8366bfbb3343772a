/*
 * Gives the core logging category its one definition, shared by every file.
 */
#include "Tavio_tvOS/core/CoreLog.h"

Q_LOGGING_CATEGORY(lcCore, "tavio.core")
