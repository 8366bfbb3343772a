#pragma once

#include "platform/HttpRequest.h"
#include "platform/Result.h"

namespace platform {

// Every byte of the UTF-8 text outside the RFC 3986 unreserved set (A-Z a-z 0-9 - . _ ~) as %XX,
// upper-case hex; so "+", "&", "=", "#", "/", "," and the blank ("%20") are all escaped.
QByteArray percentEncode(const QString &text);

// Outside text made into one path segment for a target's path: everything outside the unreserved
// set is escaped, "/" included, so a value can never add a segment, a query or a fragment.
QString pathSegment(const QString &value);

// "key=value" pairs joined by "&" in ascending key order, keys and values percent-encoded. A list
// repeats its key once per element (an empty list writes nothing), a flag is 1 or 0. Fails with a
// ParameterEncodingError for a value of another kind.
Result<QByteArray> encodeQuery(const Parameters &parameters);

// One compact JSON object. Fails with a ParameterEncodingError for a value JSON cannot hold (a date,
// bytes, a number that is not finite).
Result<QByteArray> encodeJsonObject(const Parameters &parameters);

// The base URL with `path` appended as a path component: exactly one "/" between the base's path and
// `path`, whether or not either has one there; an empty path leaves the base unchanged. `path` is
// taken as percent-encoded text; characters that may not stand in a path ("?", "#", blanks) are
// escaped. Fails with an HttpError (requestMapping) for a base that is not an http or https URL with
// a host, and for a result whose path holds a "." or ".." segment, which would move the request to
// another endpoint.
Result<QUrl> joinPath(const QUrl &base, const QString &path);

// The request a target describes, before plugins: URL, method, headers, and the parameters encoded
// and placed as the target asks (a form or JSON body gets its Content-Type unless the target set
// one). Fails with an HttpError: requestMapping (the target's own requestProblem(), URL, path, a
// credential-carrying target whose base is plain http to another machine, or a header value with a
// line break) or parameterEncoding.
Result<HttpRequest> makeRequest(const HttpTarget &target);

} // namespace platform
