#pragma once

#include "platform/CommonErrorTexts.h"
#include "platform/Error.h"
#include "platform/Publisher.h"

#include <QString>

namespace MirelKit {

// The catalogue kit's words for a failed HTTP exchange, with the texts the viewer sees.
struct CommonErrors {
    using Kind = platform::CommonErrorKind;

    Kind kind = Kind::notLoggedIn;
    QString message; // what the first two cases carry: the underlying error's description

    static CommonErrors objectMappingFailed(const QString &description) {
        return {Kind::objectMappingFailed, description};
    }
    static CommonErrors wrongParameterSentOnServer(const QString &description) {
        return {Kind::wrongParameterSentOnServer, description};
    }
    static CommonErrors notLoggedIn() { return {Kind::notLoggedIn, {}}; }

    QString description() const { return platform::commonErrorDescription(kind, message); }
    bool operator==(const CommonErrors &) const = default;
};

// The re-wrapping of a stream list that came as a bare array.
struct DecodableProviderError {
    enum class Kind {
        failDecodeArrToString, // the body is not UTF-8 text
        failCodeArrToData,     // the wrapped text cannot be made into UTF-8 bytes again
    };

    Kind kind = Kind::failDecodeArrToString;

    QString description() const;
    bool operator==(const DecodableProviderError &) const = default;
};

using platform::genericErrorDescription;

// Maps one failure of the HTTP client: a body that did not decode becomes objectMappingFailed and
// parameters that could not be encoded wrongParameterSentOnServer, each with the underlying error's
// description; every other failure (transport, status code, ...) passes unchanged. Never notLoggedIn.
platform::Error mapCommonError(const platform::Error &error);

// The same over a publisher whose failures come from the HTTP client.
template <class T> platform::Publisher<T> catchCommonErrors(const platform::Publisher<T> &publisher) {
    return publisher.mapError(&mapCommonError);
}

} // namespace MirelKit
