/*
 * Turns each HTTP client failure into a sentence for display and builds HttpError values through
 * one factory per kind. Each factory fills only the fields its kind reads and leaves the rest
 * empty; HttpError::description() then picks its text by kind.
 */
#include "platform/HttpError.h"

namespace platform {

QString ParameterEncodingError::description() const {
    return QStringLiteral("Parameter \"%1\" cannot be encoded: %2").arg(key, reason);
}

QString RedirectRefusedError::description() const {
    // An invalid location means the Location named no address, so the text shown is the trimmed
    // form kept in `received`.
    return QStringLiteral("The answer redirects to %1, where this request may not go: %2.")
        .arg(location.isValid() ? location.toString() : received, reason);
}

QString ResponseTooLargeError::description() const {
    // Only an exact multiple takes the larger unit: 8388608 gives "8 MB", 2048 gives "2 KB", and
    // 1536 gives "1536 bytes".
    const QString size = limit >= 1024 * 1024 && limit % (1024 * 1024) == 0
                             ? QStringLiteral("%1 MB").arg(limit / (1024 * 1024))
                             : (limit >= 1024 && limit % 1024 == 0 ? QStringLiteral("%1 KB").arg(limit / 1024)
                                                                   : QStringLiteral("%1 bytes").arg(limit));
    return QStringLiteral("The answer of %1 is larger than the %2 this request reads.").arg(host, size);
}

HttpError HttpError::underlying(Error error, std::optional<Response> response) {
    // Fields in declaration order: kind, error, response, reason.
    return {Kind::underlying, std::move(error), std::move(response), {}};
}

HttpError HttpError::objectMapping(Error decoderError, Response response) {
    return {Kind::objectMapping, std::move(decoderError), std::move(response), {}};
}

HttpError HttpError::parameterEncoding(Error error) {
    return {Kind::parameterEncoding, std::move(error), {}, {}};
}

HttpError HttpError::statusCode(Response response) {
    return {Kind::statusCode, {}, std::move(response), {}};
}

HttpError HttpError::requestMapping(QString reason) {
    return {Kind::requestMapping, {}, {}, std::move(reason)};
}

QString HttpError::description() const {
    // An empty error yields empty text, so the sentences below still form.
    const QString underlyingText = error ? error->description() : QString();
    switch (kind) {
    case Kind::underlying:
        return underlyingText;
    case Kind::objectMapping:
        return QStringLiteral("Failed to decode the response: %1").arg(underlyingText);
    case Kind::parameterEncoding:
        return QStringLiteral("Failed to encode the request's parameters: %1").arg(underlyingText);
    case Kind::statusCode:
        return response ? response->description() : QString();
    case Kind::requestMapping:
        return QStringLiteral("Failed to build the request: %1").arg(reason);
    }
    // Reached only for a kind value outside the enum.
    return underlyingText;
}

} // namespace platform
