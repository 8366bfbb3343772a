#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace platform {

// A link taken from an outside answer, as a URL the app may fetch or play: only an absolute http or
// https URL with a host counts. Anything else, the empty text included, gives none, so an answer can
// never point a download or the player at a local file or another protocol.
inline std::optional<QUrl> webURL(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return std::nullopt;
    return url;
}

} // namespace platform
