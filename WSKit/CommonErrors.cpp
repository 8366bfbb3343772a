/*
 * Maps an HTTP client failure to the client's common errors by its HttpError kind, and returns any
 * other error unchanged.
 */
#include "WSKit/CommonErrors.h"

#include "platform/HttpError.h"

namespace WSKit {

platform::Error catchCommonErrors(const platform::Error &error) {
    const auto *http = error.as<platform::HttpError>();
    if (!http)
        return error;
    // The description is empty when the HttpError carries no underlying error.
    const QString underlying = http->error ? http->error->description() : QString();
    switch (http->kind) {
    case platform::HttpError::Kind::objectMapping:
        return CommonErrors::objectMappingFailed(underlying);
    case platform::HttpError::Kind::parameterEncoding:
        return CommonErrors::wrongParameterSentOnServer(underlying);
    case platform::HttpError::Kind::statusCode:
        // A status failure with no response, or with any code but 401, passes unchanged.
        if (http->response && http->response->statusCode == 401)
            return CommonErrors::notLoggedIn();
        return error;
    default:
        return error;
    }
}

} // namespace WSKit
