#pragma once

#include "MirelKit/CommonErrors.h"
#include "MirelKit/Vx2Request.h"
#include "MirelKit/VxVideoStreams.h"

#include "platform/HttpError.h"
#include "platform/HttpProvider.h"
#include "platform/Json.h"

namespace MirelKit {

// The catalogue's HTTP client.
using Vx2Provider = platform::HttpProvider<Vx2Request>;

// Sends `request` and takes the first response. A failure of the client itself (transport, parameter
// encoding) sends it once more; a status outside 200-299 fails at once with the client's status-code
// error, since asking again would get the same answer.
platform::Publisher<platform::Response> sendWithOneRepeat(const Vx2Provider &provider, const Vx2Request &request);

// The body decoded as JSON into T. An empty or undecodable body is the client's object-mapping error
// carrying the decoder's error.
template <class T> T decodeResponse(const platform::Response &response) {
    platform::Result<T> decoded = platform::decodeJson<T>(response.data);
    if (!decoded)
        throw platform::Error(platform::HttpError::objectMapping(decoded.error(), response));
    return std::move(decoded).value();
}

// Sends, repeats once on failure, takes the first response, decodes it as T and then maps failures
// with catchCommonErrors(). Cold: every subscription sends anew.
template <class T> platform::Publisher<T> requestDecoded(const Vx2Provider &provider, const Vx2Request &request) {
    return catchCommonErrors(sendWithOneRepeat(provider, request).tryMap(&decodeResponse<T>));
}

// A stream list, from either form the catalogue sends: a bare JSON array (wrapped as {"data": [...]}
// first) or the object itself. Failures are mapped before decoding, so a decoding failure passes on
// as the decoder's own error, and a body that is not UTF-8 as DecodableProviderError.
platform::Publisher<VxVideoStreams> requestVideoStreams(const Vx2Provider &provider, const Vx2Request &request);

// The stream pipeline's transformation of one body, exposed for its tests.
VxVideoStreams decodeVideoStreams(const QByteArray &body);

} // namespace MirelKit
