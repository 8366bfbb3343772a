#pragma once

#include "platform/CommonErrorTexts.h"
#include "platform/Error.h"

#include <QString>

namespace WSKit {

// The Webshare client's own copy of the shared transport errors, with the app's texts.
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

// Maps a failure of the HTTP client: a response-mapping failure becomes objectMappingFailed with
// the underlying error's description, a parameter-encoding failure wrongParameterSentOnServer, a
// status-code failure with 401 notLoggedIn; everything else passes unchanged.
platform::Error catchCommonErrors(const platform::Error &error);

} // namespace WSKit
