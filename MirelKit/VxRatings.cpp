/*
 * Holds the catalogue's per-source ratings and turns them into display text. VxRating::percentage
 * renders one rating as ten times its value. VxRatings::ratings gathers the present sources under
 * upper-case names, and primaryRatingTitle and allRatingsTitle build their text from that hash.
 * tvdb and fanart are decoded and written but never enter the hash.
 */
#include "MirelKit/VxRatings.h"

#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace MirelKit {

QString VxRating::percentage() const {
    if (!m_rating)
        return u"??"_s;
    // Ten times the rating, truncated toward zero: 6.5 gives "65 %" and 7.25 gives "72 %".
    const double tenfold = std::trunc(*m_rating * 10);
    // 2^63 is exact as a double; anything from there on (or not finite) has no 64-bit value.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(tenfold) || tenfold >= limit || tenfold < -limit)
        return u"??"_s;
    return QString::number(qint64(tenfold)) + u" %"_s;
}

VxRating VxRating::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxRating r;
    r.m_rating = o.optional<double>("rating"_L1);
    r.m_votes = o.optional<qint64>("votes"_L1);
    return r;
}

void VxRating::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("rating"_L1, m_rating);
    w.field("votes"_L1, m_votes);
    w.endObject();
}

QHash<QString, VxRating> VxRatings::ratings() const {
    QHash<QString, VxRating> map;
    if (m_csfd)
        map.insert(u"CSFD"_s, *m_csfd);
    if (m_imdb)
        map.insert(u"IMDB"_s, *m_imdb);
    if (m_trakt)
        map.insert(u"TRAKT"_s, *m_trakt);
    if (m_tmdb)
        map.insert(u"TMDB"_s, *m_tmdb);
    return map;
}

std::optional<QString> VxRatings::primaryRatingTitle() const {
    const QHash<QString, VxRating> map = ratings();
    // The hash's first entry in QHash's unspecified order; when only one source is present, it is
    // that source's percentage.
    return map.isEmpty() ? std::nullopt : std::optional(map.cbegin()->percentage());
}

QString VxRatings::allRatingsTitle() const {
    const QHash<QString, VxRating> map = ratings();
    QStringList parts;
    // Parts also follow hash order, for example "IMDB: 72 %, CSFD: 65 %" in either order; with no
    // rating present the result is an empty string.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts.append(it.key() + u": "_s + it->percentage());
    return parts.join(u", "_s);
}

VxRatings VxRatings::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxRatings r;
    r.m_csfd = o.optional<VxRating>("csfd"_L1);
    r.m_imdb = o.optional<VxRating>("imdb"_L1);
    r.m_trakt = o.optional<VxRating>("trakt"_L1);
    r.m_tmdb = o.optional<VxRating>("tmdb"_L1);
    r.m_tvdb = o.optional<VxRating>("tvdb"_L1);
    r.m_fanart = o.optional<VxRating>("fanart"_L1);
    return r;
}

void VxRatings::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("csfd"_L1, m_csfd);
    w.field("imdb"_L1, m_imdb);
    w.field("trakt"_L1, m_trakt);
    w.field("tmdb"_L1, m_tmdb);
    w.field("tvdb"_L1, m_tvdb);
    w.field("fanart"_L1, m_fanart);
    w.endObject();
}

} // namespace MirelKit
