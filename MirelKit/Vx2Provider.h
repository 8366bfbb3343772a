#pragma once

#include "MirelKit/CommonErrors.h"
#include "MirelKit/Vx2Request.h"
#include "MirelKit/VxVideoStreams.h"

#include "platform/HttpProvider.h"
#include "platform/ResponseDecoding.h"

namespace MirelKit {

// The catalogue's HTTP client.
using Vx2Provider = platform::HttpProvider<Vx2Request>;

// Sends, repeats once on a failure of the client, takes the first response, decodes it as T
// (platform::requestDecoded) and then maps failures with catchCommonErrors(). Cold: every
// subscription sends anew.
template <class T> platform::Publisher<T> requestDecoded(const Vx2Provider &provider, const Vx2Request &request) {
    return catchCommonErrors(platform::requestDecoded<T>(provider, request));
}

// A stream list, from either form the catalogue sends: a bare JSON array (wrapped as {"data": [...]}
// first) or the object itself. Failures are mapped before decoding, so a decoding failure passes on
// as the decoder's own error, and a body that is not UTF-8 as DecodableProviderError.
platform::Publisher<VxVideoStreams> requestVideoStreams(const Vx2Provider &provider, const Vx2Request &request);

// The stream pipeline's transformation of one body, exposed for its tests.
VxVideoStreams decodeVideoStreams(const QByteArray &body);

} // namespace MirelKit
