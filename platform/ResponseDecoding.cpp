#include "platform/ResponseDecoding.h"

namespace platform {

Publisher<Response> sendWithOneRepeat(const Publisher<Response> &send) {
    return send
        .catchError([send](const Error &error) {
            // An answer the client will not take comes the same the second time.
            const auto *http = error.as<HttpError>();
            const bool refusedAnswer =
                http && http->error &&
                (http->error->is<RedirectRefusedError>() || http->error->is<ResponseTooLargeError>());
            if (http && (http->kind == HttpError::Kind::statusCode || refusedAnswer))
                return Fail<Response>(error);
            return send;
        })
        .first();
}

} // namespace platform
