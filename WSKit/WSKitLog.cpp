/*
 * Defines the logging category that WSKitLog.h declares, so every file shares the one instance.
 */
#include "WSKit/WSKitLog.h"

Q_LOGGING_CATEGORY(lcWebshare, "tavio.webshare")
