#pragma once

#include <QLoggingCategory>

// The Webshare client's logging category ("tavio.webshare"). Never logs a password, hash, token or
// signed link.
Q_DECLARE_LOGGING_CATEGORY(lcWebshare)
