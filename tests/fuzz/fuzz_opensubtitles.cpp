// The OpenSubtitles answers: login, subtitle search (and the per-language choice the client makes
// from it) and download (and the address the client would fetch).
#include "tests/fuzz/FuzzTarget.h"

#include "Tavio_tvOS/services/OSService.h"

TAVIO_FUZZ_TARGET(opensubtitles) {
    const QByteArray body = fuzz::bytes(data, size);
    (void)platform::decodeJson<tavio::OSLoginResult>(body);
    if (const auto found = platform::decodeJson<tavio::OSFindResult>(body)) {
        const QList<tavio::OSData> ordered = tavio::OSService::orderedByRating(found.value().data);
        if (ordered.size() != found.value().data.size())
            fuzz::fail("the rating order lost or added entries");
        for (const tavio::OSService::Language language : tavio::OSService::allLanguages())
            (void)tavio::OSService::choice(ordered, language);
    }
    if (const auto download = platform::decodeJson<tavio::OSDownload>(body)) {
        if (const std::optional<QUrl> url = download.value().downloadURL()) {
            if (url->scheme() != QLatin1String("http") && url->scheme() != QLatin1String("https"))
                fuzz::fail("a download address other than http(s) was accepted");
        }
    }
}
