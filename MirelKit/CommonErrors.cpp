/*
 * Turns HTTP client failures into the kit's CommonErrors and gives DecodableProviderError its
 * text; mapCommonError is what catchCommonErrors applies to each failing publisher.
 */
#include "MirelKit/CommonErrors.h"

#include "platform/HttpError.h"

namespace MirelKit {

QString DecodableProviderError::description() const {
    // The text is built from the error type's name and the kind's number, for example 1 for
    // failCodeArrToData.
    return genericErrorDescription(QStringLiteral("MirelKit.DecodableProviderError"), int(kind));
}

platform::Error mapCommonError(const platform::Error &error) {
    const auto *http = error.as<platform::HttpError>();
    if (!http)
        return error;
    // Without an inner error, the message is empty.
    const QString underlying = http->error ? http->error->description() : QString();
    switch (http->kind) {
    case platform::HttpError::Kind::objectMapping:
        return CommonErrors::objectMappingFailed(underlying);
    case platform::HttpError::Kind::parameterEncoding:
        return CommonErrors::wrongParameterSentOnServer(underlying);
    default:
        return error;
    }
}

} // namespace MirelKit
