#pragma once

#include "platform/HttpTarget.h"

namespace platform {

// Whether a locally cached answer may serve the request.
enum class CachePolicy {
    UseProtocolCachePolicy,       // the default: HTTP's own caching rules decide
    ReloadIgnoringLocalCacheData, // always ask the server
};

// One request as the provider is about to send it; plugins may change it before it goes out.
struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy;

    QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
    // Replaces every header of that name (compared case-insensitively).
    void setHeader(const QByteArray &name, const QByteArray &value);
};

} // namespace platform
