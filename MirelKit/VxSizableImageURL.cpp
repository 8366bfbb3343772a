/*
 * Turns a stored artwork URL into the URL of a sized rendition. getURL picks the first provider
 * whose host name occurs in the text; rewrite splits the text into its components, validates each,
 * forces https and edits the path or query for that provider; urlFrom reassembles the parts and
 * lets QUrl judge them strictly. tvdb URLs and already resized CDN URLs come back as sent.
 */
#include "MirelKit/VxSizableImageURL.h"

#include <QRegularExpression>

#include <cctype>

using namespace Qt::StringLiterals;

namespace MirelKit {

namespace {

// An RFC 3986 URI reference split into its components, kept byte for byte as written, so that
// whatever a rewrite does not touch (host, port, user, fragment, escapes) comes back unchanged.
struct UrlParts {
    std::optional<QString> scheme;
    std::optional<QString> authority;
    QString path;
    std::optional<QString> query;
    std::optional<QString> fragment;

    // Delimiters are added only for present components, so a present but empty query keeps its "?"
    // while an absent one adds nothing.
    QString assembled() const {
        QString out;
        if (scheme)
            out += *scheme + u':';
        if (authority)
            out += u"//"_s + *authority;
        out += path;
        if (query)
            out += u'?' + *query;
        if (fragment)
            out += u'#' + *fragment;
        return out;
    }
};

// The 0x80 test limits letters and digits to ASCII; isLetterOrNumber alone would also pass
// non-ASCII letters.
bool isUnreservedOrSubDelim(QChar c) {
    if (c.unicode() >= 0x80)
        return false;
    return c.isLetterOrNumber() || QStringView(u"-._~!$&'()*+,;=").contains(c);
}

// Every character is allowed by the component's grammar, and every "%" starts a %XX escape.
bool componentIsValid(QStringView text, QStringView extra) {
    // "%2F" passes and skips its two digits; "%2" at the end or "%G0" fails.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%') {
            auto hex = [](QChar h) { return h.unicode() < 0x80 && std::isxdigit(h.toLatin1()); };
            if (i + 2 >= text.size() || !hex(text[i + 1]) || !hex(text[i + 2]))
                return false;
            i += 2;
        } else if (!isUnreservedOrSubDelim(c) && !extra.contains(c)) {
            return false;
        }
    }
    return true;
}

std::optional<UrlParts> parse(const QString &text) {
    // RFC 3986, appendix B.
    static const QRegularExpression pattern(u"^(?:([^:/?#]+):)?(?://([^/?#]*))?([^?#]*)(?:\\?([^#]*))?(?:#(.*))?$"_s,
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    auto group = [&m](int n) { return m.capturedStart(n) >= 0 ? std::optional(m.captured(n)) : std::nullopt; };
    UrlParts parts{group(1), group(2), m.captured(3), group(4), group(5)};
    static const QRegularExpression schemePattern(u"^[A-Za-z][A-Za-z0-9+.-]*$"_s);
    if (parts.scheme && !schemePattern.match(*parts.scheme).hasMatch())
        return std::nullopt;
    // Beyond the shared set, authority allows ":@[]" (port, user, bracketed host), the path ":@/",
    // query and fragment also "?".
    if (parts.authority && !componentIsValid(*parts.authority, u":@[]"))
        return std::nullopt;
    if (!componentIsValid(parts.path, u":@/"))
        return std::nullopt;
    if (parts.query && !componentIsValid(*parts.query, u":@/?"))
        return std::nullopt;
    if (parts.fragment && !componentIsValid(*parts.fragment, u":@/?"))
        return std::nullopt;
    return parts;
}

std::optional<QUrl> urlFrom(const UrlParts &parts) {
    // A path must begin with "/" after an authority, and must not begin with "//" without one.
    if (parts.authority && !parts.path.isEmpty() && !parts.path.startsWith(u'/'))
        return std::nullopt;
    if (!parts.authority && parts.path.startsWith(u"//"_s))
        return std::nullopt;
    // Strict mode makes QUrl report a bad URL as invalid instead of correcting it.
    const QUrl url(parts.assembled(), QUrl::StrictMode);
    return url.isValid() ? std::optional(url) : std::nullopt;
}

std::optional<QUrl> urlFrom(const QString &text) {
    const std::optional<UrlParts> parts = parse(text);
    return parts ? urlFrom(*parts) : std::nullopt;
}

// Size tokens by VxImageSize (small, medium, big).
constexpr std::array kCdnWidthTokens{"w180"_L1, "w360"_L1, "w720"_L1};
constexpr std::array kTmdbTokens{"w200"_L1, "w500"_L1, "original"_L1};

std::optional<QUrl> rewrite(VxImageProvider provider, const QString &urlString, VxImageSize size) {
    // tvdb URLs keep their own scheme; every other provider is forced to https below, even a
    // "//host/p" text with none.
    if (provider == VxImageProvider::tvdb)
        return urlFrom(urlString);
    std::optional<UrlParts> parts = parse(urlString);
    if (!parts)
        return std::nullopt;
    parts->scheme = u"https"_s;
    switch (provider) {
    case VxImageProvider::staticCdn:
        if (parts->path.contains(u"/cache/resized"_s))
            return urlFrom(urlString); // already a rendition: as sent, scheme included
        // Path "/files/a.jpg" at medium becomes "/cache/resized/w360/files/a.jpg".
        parts->path = u"/cache/resized/"_s + kCdnWidthTokens[std::size_t(size)] + parts->path;
        break;
    case VxImageProvider::tmdb:
        // Every "original" in the path is replaced: "/t/p/original/x.jpg" at small gives
        // "/t/p/w200/x.jpg"; a path without it changes only in scheme.
        parts->path.replace(u"original"_s, QString(kTmdbTokens[std::size_t(size)]));
        break;
    case VxImageProvider::csfd: {
        // The size is ignored here; "w600h800" must match a whole "&" item, so "a=1" becomes
        // "a=1&w600h800" and an empty or absent query becomes "w600h800".
        const QStringList items = parts->query ? parts->query->split(u'&') : QStringList();
        const bool hasSize = parts->query && !parts->query->isEmpty() && items.contains(u"w600h800"_s);
        if (!hasSize)
            parts->query = parts->query && !parts->query->isEmpty() ? *parts->query + u"&w600h800"_s : u"w600h800"_s;
        break;
    }
    case VxImageProvider::fanartTV: {
        // Small wants "preview", medium and big "fanart"; every occurrence of the other word is
        // swapped only when the wanted one is absent.
        const QString wanted = size == VxImageSize::small ? u"preview"_s : u"fanart"_s;
        const QString replaced = size == VxImageSize::small ? u"fanart"_s : u"preview"_s;
        if (!parts->path.contains(wanted))
            parts->path.replace(replaced, wanted);
        break;
    }
    // Returned above; listed so the switch names every provider.
    case VxImageProvider::tvdb:
        break;
    }
    return urlFrom(*parts);
}

} // namespace

QList<VxImageSize> fanartSizes() {
    return {VxImageSize::small, VxImageSize::big};
}

QLatin1StringView hostMarker(VxImageProvider provider) {
    switch (provider) {
    case VxImageProvider::staticCdn:
        return "image.pmgstatic.com"_L1;
    case VxImageProvider::tmdb:
        return "image.tmdb.org"_L1;
    case VxImageProvider::csfd:
        return "img.csfd.cz"_L1;
    case VxImageProvider::fanartTV:
        return "assets.fanart.tv"_L1;
    case VxImageProvider::tvdb:
        return "artworks.thetvdb.com"_L1;
    }
    return {};
}

std::optional<QUrl> VxSizableImageURL::getURL(VxImageSize size) const {
    // The host name is sought anywhere in the text, query included, so the first match in this
    // order decides the provider.
    for (const VxImageProvider provider : {VxImageProvider::staticCdn, VxImageProvider::tmdb, VxImageProvider::csfd,
                                           VxImageProvider::fanartTV, VxImageProvider::tvdb}) {
        if (m_urlString.contains(hostMarker(provider)))
            return rewrite(provider, m_urlString, size);
    }
    return std::nullopt;
}

VxSizableImageURL VxSizableImageURL::fromJson(const platform::JsonValue &value) {
    // The text is required here, while the banner form below keeps a missing text as absent.
    return VxSizableImageURL(value.toObject().required<QString>("urlString"_L1));
}

void VxSizableImageURL::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("urlString"_L1, m_urlString);
    w.endObject();
}

VxBannerSizableImageURL VxBannerSizableImageURL::fromJson(const platform::JsonValue &value) {
    return VxBannerSizableImageURL(value.toObject().optional<QString>("urlString"_L1));
}

void VxBannerSizableImageURL::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("urlString"_L1, m_urlString);
    w.endObject();
}

} // namespace MirelKit
