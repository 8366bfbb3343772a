#pragma once

#include "platform/Error.h"

#include <QString>

namespace tavio {

// The text the viewer sees for an error: in the viewer's language where the viewer can act on it (no
// keyring running, a keyring that did not answer, one that stayed locked, a Webshare login that is no
// longer valid), else the error's own description.
QString viewerMessage(const platform::Error &error);

// The same for a failed login on a login screen: a user name or password that the service refused
// says so in the viewer's language. The error itself belongs in the log.
QString loginFailureMessage(const platform::Error &error);

} // namespace tavio
