#include "MirelKit/Vx2Provider.h"

#include <QUtf8StringView>

namespace MirelKit {

VxVideoStreams decodeVideoStreams(const QByteArray &body) {
    if (!QUtf8StringView(body).isValidUtf8())
        throw platform::Error(DecodableProviderError{DecodableProviderError::Kind::failDecodeArrToString});
    // Valid UTF-8 stays valid when ASCII is put around it, so the re-wrapped text always has its bytes
    // (failCodeArrToData cannot happen here).
    const QByteArray json = body.startsWith('[') ? QByteArrayLiteral("{ \"data\": ") + body + '}' : body;
    try {
        return platform::decodeJsonOrThrow<VxVideoStreams>(json);
    } catch (const platform::JsonError &error) {
        throw platform::Error(error);
    }
}

platform::Publisher<VxVideoStreams> requestVideoStreams(const Vx2Provider &provider, const Vx2Request &request) {
    return catchCommonErrors(platform::sendWithOneRepeat(provider, request))
        .tryMap([](const platform::Response &response) { return decodeVideoStreams(response.data); });
}

} // namespace MirelKit
