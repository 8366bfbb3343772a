// A ČSFD film page: the text in the encoding its headers or markup name, the page as gumbo repairs
// it, and the related and similar titles' ids selected from it.
#include "tests/fuzz/FuzzTarget.h"

#include "Tavio_tvOS/services/CSFDService.h"

TAVIO_FUZZ_TARGET(csfd_page) {
    const QByteArray page = fuzz::bytes(data, size);
    // The header's charset as ČSFD sends it, and none (then a byte-order mark or <meta> decides).
    (void)tavio::HtmlDocument::toUtf8(page, "text/html; charset=windows-1250");
    const auto document = tavio::HtmlDocument::parse(page);
    if (!document) {
        if (!document.error().is<tavio::HtmlPageError>())
            fuzz::fail("a page was refused with an error of another kind");
        return;
    }
    for (const QString &selector : {QStringLiteral(".related a"), QStringLiteral(".similar a")}) {
        const platform::Result<QStringList> ids = tavio::CSFDService::relatedIds(*document.value(), selector);
        if (!ids)
            fuzz::fail("a built-in selector was refused");
        for (const QString &id : ids.value()) {
            if (id.isEmpty())
                fuzz::fail("an empty id was selected");
        }
    }
}
