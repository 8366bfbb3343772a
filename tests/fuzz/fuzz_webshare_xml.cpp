// The Webshare answers: UTF-8 text read as XML, then mapped into each answer model; a stream link
// becomes the URL the player would be handed.
#include "tests/fuzz/FuzzTarget.h"

#include "WSKit/WSModels.h"

#include <QStringDecoder>

TAVIO_FUZZ_TARGET(webshare_xml) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(fuzz::bytes(data, size));
    if (decoder.hasError())
        return;
    const std::optional<WSKit::XmlAnswer> answer = WSKit::XmlAnswer::parse(text);
    if (!answer)
        return;
    (void)WSKit::mapXml<WSKit::WSSaltModel>(text);
    (void)WSKit::mapXml<WSKit::WSLoginModel>(text);
    (void)WSKit::mapXml<WSKit::WSResultEmptyDataModel>(text);
    (void)WSKit::mapXml<WSKit::WSUserModel>(text);
    const auto stream = WSKit::mapXml<WSKit::WSStreamModel>(text);
    if (!stream)
        fuzz::fail("an answer that parses did not map");
    if (const std::optional<QUrl> link = stream->createLink()) {
        const QString scheme = link->scheme();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            fuzz::fail("a stream link other than http(s) was accepted");
    }
}
