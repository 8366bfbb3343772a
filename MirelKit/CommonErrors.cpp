#include "MirelKit/CommonErrors.h"

#include "platform/HttpError.h"

namespace MirelKit {

QString CommonErrors::description() const {
    switch (kind) {
    case Kind::objectMappingFailed:
        return QStringLiteral("Parsing of the received data failed. Please contact the admin. Message: ") + message;
    case Kind::wrongParameterSentOnServer:
        return QStringLiteral("The admin setups wrong parameters for reqeust on server. Please contact the admin. "
                              "Message: ") +
               message;
    case Kind::notLoggedIn:
        return QStringLiteral("You should log in if you want play something.");
    }
    return {};
}

QString DecodableProviderError::description() const {
    return genericErrorDescription(QStringLiteral("MirelKit.DecodableProviderError"), int(kind));
}

QString genericErrorDescription(const QString &typeName, int code) {
    return QStringLiteral("The operation couldn’t be completed. (%1 error %2.)").arg(typeName).arg(code);
}

platform::Error mapCommonError(const platform::Error &error) {
    const auto *http = error.as<platform::HttpError>();
    if (!http)
        return error;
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
