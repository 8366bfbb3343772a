/*
 * Maps HttpMethod values to their wire names and looks headers up by name, case-insensitively, in
 * the order they are kept.
 */
#include "platform/HttpTarget.h"

#include <algorithm>

namespace platform {

QByteArray httpMethodName(HttpMethod method) {
    switch (method) {
    case HttpMethod::Get:
        return QByteArrayLiteral("GET");
    case HttpMethod::Head:
        return QByteArrayLiteral("HEAD");
    case HttpMethod::Post:
        return QByteArrayLiteral("POST");
    case HttpMethod::Put:
        return QByteArrayLiteral("PUT");
    case HttpMethod::Patch:
        return QByteArrayLiteral("PATCH");
    case HttpMethod::Delete:
        return QByteArrayLiteral("DELETE");
    }
    // Reached only by a value outside the enum, which falls back to GET.
    return QByteArrayLiteral("GET");
}

QByteArray headerValue(const HttpHeaders &headers, const QByteArray &name) {
    for (const auto &[key, value] : headers) {
        // The first match wins, so of duplicate headers only the earliest value is returned;
        // setHeader() keeps just one.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool hasHeader(const HttpHeaders &headers, const QByteArray &name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace platform
