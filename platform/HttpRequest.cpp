/*
 * Setting a header drops every case-insensitive match, then appends one copy at the end.
 */
#include "platform/HttpRequest.h"

namespace platform {

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value) {
    headers.removeIf([&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

} // namespace platform
