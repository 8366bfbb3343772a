#pragma once

#include "MirelKit/RawEnum.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace MirelKit {

enum class VxImageSize { small, medium, big };

template <> struct RawTexts<VxImageSize> {
    static constexpr QLatin1StringView name{"VxImageSize"};
    static constexpr std::array values{QLatin1StringView("small"), QLatin1StringView("medium"),
                                       QLatin1StringView("big")};
};

// The size's identity in lists: its raw text.
inline QString id(VxImageSize size) {
    return QString(rawValue(size));
}
// The sizes offered for backdrop artwork: small and big.
QList<VxImageSize> fanartSizes();

// The image services whose URLs can be rewritten to a size, in the order they are recognised.
enum class VxImageProvider { staticCdn, tmdb, csfd, fanartTV, tvdb };
// The host name that marks a service's URLs.
QLatin1StringView hostMarker(VxImageProvider provider);

// An artwork URL as the catalogue sent it (possibly empty), which can be asked for a rendition of a size.
class VxSizableImageURL {
public:
    VxSizableImageURL() = default;
    explicit VxSizableImageURL(QString urlString) : m_urlString(std::move(urlString)) {}

    static VxSizableImageURL empty() { return {}; }
    bool isEmpty() const { return m_urlString.isEmpty(); }
    const QString &urlString() const { return m_urlString; }

    // The URL of the rendition of that size; absent for a URL of no known service, or one that does
    // not parse. The service is the first whose host name occurs anywhere in the text.
    std::optional<QUrl> getURL(VxImageSize size) const;

    // Its own JSON form, {"urlString": "..."}; the catalogue sends plain texts instead.
    static VxSizableImageURL fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

    bool operator==(const VxSizableImageURL &) const = default;

private:
    QString m_urlString;
};

// A banner URL, always used as sent; its text may be absent.
class VxBannerSizableImageURL {
public:
    VxBannerSizableImageURL() = default;
    explicit VxBannerSizableImageURL(std::optional<QString> urlString) : m_urlString(std::move(urlString)) {}

    static VxBannerSizableImageURL empty() { return {}; }
    const std::optional<QString> &urlString() const { return m_urlString; }

    static VxBannerSizableImageURL fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

    bool operator==(const VxBannerSizableImageURL &) const = default;

private:
    std::optional<QString> m_urlString;
};

} // namespace MirelKit
