#pragma once

#include "platform/HttpRequest.h"

namespace platform {

// What the server answered to one request, whatever its status.
struct Response {
    int statusCode = 0;
    QByteArray data;
    HttpRequest request; // as it was sent
    HttpHeaders headers; // of the answer
    QUrl url;            // where the answer came from, after redirects

    QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
    // "Status Code: 200, Data Length: 5120"
    QString description() const;
};

} // namespace platform
