#pragma once

#include <QString>

namespace platform {

// The cases every client library's own `CommonErrors` has, and the texts the viewer sees for them.
// Each library keeps its own error type (their mappings differ); the words live here once.
enum class CommonErrorKind { objectMappingFailed, wrongParameterSentOnServer, notLoggedIn };

inline QString commonErrorDescription(CommonErrorKind kind, const QString &message) {
    switch (kind) {
    case CommonErrorKind::objectMappingFailed:
        return QStringLiteral("Parsing of the received data failed. Please contact the admin. Message: ") + message;
    case CommonErrorKind::wrongParameterSentOnServer:
        return QStringLiteral("The admin setups wrong parameters for reqeust on server. Please contact the admin. "
                              "Message: ") +
               message;
    case CommonErrorKind::notLoggedIn:
        return QStringLiteral("You should log in if you want play something.");
    }
    return {};
}

// The text of an error that has no text of its own, e.g.
// "The operation couldn’t be completed. (MirelKit.DecodableProviderError error 0.)"
inline QString genericErrorDescription(const QString &typeName, int code) {
    return QStringLiteral("The operation couldn’t be completed. (%1 error %2.)").arg(typeName).arg(code);
}

} // namespace platform
