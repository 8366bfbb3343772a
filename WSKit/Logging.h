#pragma once

#include <QLoggingCategory>

namespace WSKit {

// The Webshare client's one logging category ("tavio.webshare").
Q_DECLARE_LOGGING_CATEGORY(lcWebshare)

} // namespace WSKit
