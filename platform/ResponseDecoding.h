#pragma once

#include "platform/HttpError.h"
#include "platform/HttpProvider.h"
#include "platform/Json.h"

#include <utility>

// The steps every client of an outside service takes with a request: send it, send it once more when
// the client itself failed, take the first response, decode the body. Each client maps the failures
// onto its own errors afterwards:
//
//     platform::Publisher<FanartMovie> FanartClient::movie(const QString &id) const {
//         return platform::requestDecoded<FanartMovie>(m_provider, FanartRequest::movie(id))
//             .mapError(&mapFanartError);
//     }
namespace platform {

// Takes the first response of `send`. A failure of the client itself (transport, parameter
// encoding) subscribes to `send` once more; an answer it will not take fails at once, since asking
// again would get the same answer: a status outside the target's validation (HttpError::statusCode),
// a redirect the request may not follow (RedirectRefusedError) or an answer longer than the target
// reads (ResponseTooLargeError).
Publisher<Response> sendWithOneRepeat(const Publisher<Response> &send);

template <class Target> Publisher<Response> sendWithOneRepeat(const HttpProvider<Target> &provider, Target target) {
    return sendWithOneRepeat(provider.requestPublisher(std::move(target)));
}

// The body decoded as strict JSON into T (see Json.h). An empty or undecodable body throws
// HttpError::objectMapping carrying the decoder's JsonError and the response: for a tryMap step.
template <class T> T decodeResponse(const Response &response) {
    Result<T> decoded = decodeJson<T>(response.data);
    if (!decoded)
        throw Error(HttpError::objectMapping(decoded.error(), response));
    return std::move(decoded).value();
}

// sendWithOneRepeat, then decodeResponse<T>. Fails with the client's HttpError; cold: every
// subscription sends anew. Delivers where the provider delivers.
template <class T, class Target> Publisher<T> requestDecoded(const HttpProvider<Target> &provider, Target target) {
    return sendWithOneRepeat(provider, std::move(target)).tryMap(&decodeResponse<T>);
}

} // namespace platform
