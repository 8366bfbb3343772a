#include "platform/ResponseDecoding.h"

namespace platform {

Publisher<Response> sendWithOneRepeat(const Publisher<Response> &send) {
    return send
        .catchError([send](const Error &error) {
            const auto *http = error.as<HttpError>();
            if (http && http->kind == HttpError::Kind::statusCode)
                return Fail<Response>(error);
            return send;
        })
        .first();
}

} // namespace platform
