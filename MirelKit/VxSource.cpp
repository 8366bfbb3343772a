/*
 * Reads and writes the JSON of a record's body and two of its parts, outside service ids and
 * attached videos. Service ids arrive as texts: the four numeric ones go through
 * decimalIdentifier, which checks sign, digits and 64-bit overflow, and toJson writes them back as
 * numbers. VxSource::fromJson reads each key in a fixed order, with info_labels required and lists
 * defaulting to empty; trailerURL scans the videos in list order.
 */
#include "MirelKit/VxSource.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace MirelKit {

// ---- VxSupportedServices ----------------------------------------------------------------------------

VxSupportedServices::VxSupportedServices(std::optional<qint64> trakt, std::optional<QString> slug,
                                         std::optional<qint64> tmdb, std::optional<qint64> tvdb,
                                         std::optional<QString> imdb, std::optional<QString> trakt_with_type,
                                         std::optional<qint64> csfd, std::optional<QString> fanart)
    : m_trakt(trakt), m_tmdb(tmdb), m_tvdb(tvdb), m_csfd(csfd), m_slug(std::move(slug)), m_imdb(std::move(imdb)),
      m_trakt_with_type(std::move(trakt_with_type)), m_fanart(std::move(fanart)) {}

// Every one of the eight ids absent.
VxSupportedServices VxSupportedServices::empty() {
    return VxSupportedServices({}, {}, {}, {}, {}, {}, {}, {});
}

std::optional<qint64> VxSupportedServices::decimalIdentifier(const QString &text) {
    QStringView digits = text;
    // At most one leading sign: "+-1" leaves "-1", whose "-" fails the digit test.
    const bool negative = digits.startsWith(u'-');
    if (negative || digits.startsWith(u'+'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    // A negative value may reach 2^63 so that the qint64 minimum parses; a positive one stops at
    // 2^63 − 1.
    const quint64 limit =
        negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const unsigned digit = c.unicode() - u'0';
        // Checked before multiplying, so the unsigned value never wraps: with the positive limit,
        // magnitude 922337203685477580 accepts digit 7 ((limit − 7) / 10 equals it) and refuses 8
        // ((limit − 8) / 10 is one less).
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // Negating in unsigned and converting gives −magnitude, including the minimum for 2^63, which
    // has no positive counterpart.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

VxSupportedServices VxSupportedServices::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    // An empty or non-decimal text gives an absent id, not an error.
    auto number = [&o](QLatin1StringView key) -> std::optional<qint64> {
        const std::optional<QString> text = o.optional<QString>(key);
        return text ? decimalIdentifier(*text) : std::nullopt;
    };
    const std::optional<qint64> trakt = number("trakt"_L1);
    const std::optional<qint64> tmdb = number("tmdb"_L1);
    const std::optional<qint64> tvdb = number("tvdb"_L1);
    const std::optional<qint64> csfd = number("csfd"_L1);
    std::optional<QString> slug = o.optional<QString>("slug"_L1);
    std::optional<QString> imdb = o.optional<QString>("imdb"_L1);
    std::optional<QString> traktWithType = o.optional<QString>("trakt_with_type"_L1);
    std::optional<QString> fanart = o.optional<QString>("fanart"_L1);
    // The parameters run trakt, slug, tmdb, tvdb, imdb, trakt_with_type, csfd, fanart, unlike the
    // field order; tmdb and tvdb share a type, so swapping them still compiles.
    return VxSupportedServices(trakt, std::move(slug), tmdb, tvdb, std::move(imdb), std::move(traktWithType), csfd,
                               std::move(fanart));
}

void VxSupportedServices::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("trakt"_L1, m_trakt);
    w.field("slug"_L1, m_slug);
    w.field("tmdb"_L1, m_tmdb);
    w.field("tvdb"_L1, m_tvdb);
    w.field("imdb"_L1, m_imdb);
    w.field("trakt_with_type"_L1, m_trakt_with_type);
    w.field("csfd"_L1, m_csfd);
    w.field("fanart"_L1, m_fanart);
    w.endObject();
}

// ---- VxVideos ---------------------------------------------------------------------------------------

VxVideos VxVideos::fromJson(const platform::JsonValue &value) {
    // Every key is optional; a missing one leaves its field absent.
    const platform::JsonObject o = value.toObject();
    VxVideos v;
    v.m_name = o.optional<QString>("name"_L1);
    v.m_size = o.optional<qint64>("size"_L1);
    v.m_type = o.optional<QString>("type"_L1);
    v.m_url = o.optional<QString>("url"_L1);
    v.m_lang = o.optional<QString>("lang"_L1);
    return v;
}

void VxVideos::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("name"_L1, m_name);
    w.field("size"_L1, m_size);
    w.field("type"_L1, m_type);
    w.field("url"_L1, m_url);
    w.field("lang"_L1, m_lang);
    w.endObject();
}

// ---- VxSource ---------------------------------------------------------------------------------------

std::optional<QString> VxSource::trailerURL() const {
    for (const VxVideos &video : m_videos) {
        // The type must equal "trailer" exactly, and an absent type or url never matches; the url
        // may hold "youtube" anywhere.
        if (video.type() == u"trailer"_s && video.url() && video.url()->contains(u"youtube"_s))
            return video.url();
    }
    return std::nullopt;
}

VxSource VxSource::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxSource s;
    // Read in this order, so that of several bad keys the error names the first of them.
    s.m_infoLabels = o.required<VxInfoLabels>("info_labels"_L1);
    // Missing lists become empty rather than absent, so callers need no presence check.
    s.m_cast = o.value<QList<VxCast>>("cast"_L1, {});
    s.m_services = o.optional<VxSupportedServices>("services"_L1);
    s.m_i18NInfoLabels = o.value<QList<VxI18NInfoLabels>>("i18n_info_labels"_L1, {});
    s.m_playCount = o.optional<qint64>("play_count"_L1);
    s.m_availableStreams = o.optional<VxAvailableStreams>("available_streams"_L1);
    s.m_childrenCount = o.optional<qint64>("children_count"_L1);
    s.m_videos = o.value<QList<VxVideos>>("videos"_L1, {});
    s.m_ratings = o.optional<VxRatings>("ratings"_L1);
    s.m_isConcert = o.optional<bool>("is_concert"_L1);
    s.m_dateAdded = o.optional<QString>("date_added"_L1);
    s.m_country = o.optional<QString>("country"_L1);
    s.m_language = o.optional<QString>("language"_L1);
    s.m_revenue = o.optional<qint64>("revenue"_L1);
    s.m_budget = o.optional<qint64>("budget"_L1);
    s.m_rootParent = o.optional<QString>("root_parent"_L1);
    s.m_streamInfo = o.optional<VxStreamInfo>("stream_info"_L1);
    return s;
}

// The write order differs from the read order; reading looks keys up by name, so the two need not
// match.
void VxSource::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("cast"_L1, m_cast);
    w.field("services"_L1, m_services);
    w.field("videos"_L1, m_videos);
    w.field("ratings"_L1, m_ratings);
    w.field("budget"_L1, m_budget);
    w.field("revenue"_L1, m_revenue);
    w.field("country"_L1, m_country);
    w.field("language"_L1, m_language);
    w.field("is_concert"_L1, m_isConcert);
    w.field("stream_info"_L1, m_streamInfo);
    w.field("root_parent"_L1, m_rootParent);
    w.field("date_added"_L1, m_dateAdded);
    w.field("info_labels"_L1, m_infoLabels);
    w.field("i18n_info_labels"_L1, m_i18NInfoLabels);
    w.field("children_count"_L1, m_childrenCount);
    w.field("play_count"_L1, m_playCount);
    w.field("available_streams"_L1, m_availableStreams);
    w.endObject();
}

} // namespace MirelKit
