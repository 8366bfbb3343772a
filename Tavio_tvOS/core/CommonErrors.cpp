/*
 * Maps HTTP failures onto the app's CommonErrors. A mapping failure carries the response's
 * description, and an encoding failure carries the underlying error's. Any other error is returned
 * unchanged.
 */
#include "Tavio_tvOS/core/CommonErrors.h"

#include "platform/HttpError.h"

namespace tavio {

platform::Error mapCommonError(const platform::Error &error) {
    const auto *http = error.as<platform::HttpError>();
    if (!http)
        return error;
    switch (http->kind) {
    case platform::HttpError::Kind::objectMapping:
        return CommonErrors::objectMappingFailed(http->response ? http->response->description() : QString());
    case platform::HttpError::Kind::parameterEncoding:
        return CommonErrors::wrongParameterSentOnServer(http->error ? http->error->description() : QString());
    case platform::HttpError::Kind::statusCode:
        // Only a 401 with a response present becomes notLoggedIn; other statuses, or a missing
        // response, pass through unchanged.
        if (http->response && http->response->statusCode == 401)
            return CommonErrors::notLoggedIn();
        return error;
    default:
        return error;
    }
}

} // namespace tavio
