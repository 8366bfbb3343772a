#pragma once

#include "platform/CommonErrorTexts.h"
#include "platform/Error.h"
#include "platform/Publisher.h"

#include <QString>
#include <QUuid>

namespace tavio {

// The app's own copy of the shared transport errors, with the texts the viewer sees. A distinct type
// from the catalogue kit's and the Webshare client's copies.
struct CommonErrors {
    using Kind = platform::CommonErrorKind;

    Kind kind = Kind::notLoggedIn;
    QString message; // the carried text of the first two cases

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

// Maps one failure of the HTTP client: a body that did not map becomes objectMappingFailed with the
// response's own description ("Status Code: 200, Data Length: 5120"), parameters that could not be
// encoded wrongParameterSentOnServer with the encoding error's text, a status-code failure with 401
// notLoggedIn. Everything else passes unchanged.
platform::Error mapCommonError(const platform::Error &error);

// The same at the end of a request pipeline.
template <class T> platform::Publisher<T> catchCommonErrors(const platform::Publisher<T> &publisher) {
    return publisher.mapError(&mapCommonError);
}

// Any error, presented by the error alert. Its identity is new each time it is read.
struct IdentifiableError {
    platform::Error error;

    QString description() const { return error.description(); }
    QUuid id() const { return QUuid::createUuid(); }
};

} // namespace tavio
