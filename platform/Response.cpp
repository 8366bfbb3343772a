/*
 * Gives a response's status code and body size in bytes as one line of text.
 */
#include "platform/Response.h"

namespace platform {

QString Response::description() const {
    // A 404 with an empty body reads "Status Code: 404, Data Length: 0".
    return QStringLiteral("Status Code: %1, Data Length: %2").arg(statusCode).arg(data.size());
}

} // namespace platform
