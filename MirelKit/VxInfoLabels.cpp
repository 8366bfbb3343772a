/*
 * Decodes and encodes the language-neutral labels of a title. Most keys pass straight through
 * optional<>. The dates are different: readDate turns the catalogue's local wall-clock text for
 * premiered and dateadded into a UTC instant through parseLabelDate, and writeDate writes them
 * back as ISO 8601 UTC text, so the written form differs from the one read. Only mediatype is read
 * as required.
 */
#include "MirelKit/VxInfoLabels.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace MirelKit {

namespace {

// Absent or empty text gives nullopt without any report. Text that parses to no date is reported
// through the member's fail(); for example "2015-13-01" passes the pattern but makes an invalid
// QDate.
std::optional<QDateTime> readDate(const platform::JsonObject &o, QLatin1StringView key, bool withTime) {
    const std::optional<QString> text = o.optional<QString>(key);
    if (!text || text->isEmpty())
        return std::nullopt;
    std::optional<QDateTime> date = VxInfoLabels::parseLabelDate(*text, withTime);
    if (!date)
        o.member(key).fail(u"Date: "_s + *text + u" does not match format expected for "_s + key + u'.');
    return date;
}

void writeDate(platform::JsonWriter &w, QLatin1StringView key, const std::optional<QDateTime> &date) {
    // A nullopt date leaves the key out.
    if (date)
        w.field(key, date->toUTC().toString(Qt::ISODate));
}

} // namespace

std::optional<QDateTime> VxInfoLabels::parseLabelDate(const QString &text, bool withTime) {
    // "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss", digits and separators exactly there.
    static constexpr char16_t dateForm[] = u"0000-00-00 00:00:00";
    // 10 characters for the date alone, 19 with the time.
    const qsizetype size = withTime ? 19 : 10;
    if (text.size() != size)
        return std::nullopt;
    for (qsizetype i = 0; i < size; ++i) {
        const bool digit = text[i] >= u'0' && text[i] <= u'9';
        // Where the form has '0' a digit is needed, and elsewhere the exact separator, so
        // "2015-3-12" or "2015/03/12" fail here before any number is read.
        if (dateForm[i] == u'0' ? !digit : text[i] != QChar(dateForm[i]))
            return std::nullopt;
    }
    auto number = [&text](qsizetype from, qsizetype length) { return QStringView(text).mid(from, length).toInt(); };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time = withTime ? QTime(number(11, 2), number(14, 2), number(17, 2)) : QTime(0, 0);
    // Validity catches what the pattern lets through, such as "2015-02-30" or "24:00:00".
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The device's zone, read once: converting through Qt::LocalTime makes the C library look at
    // /etc/localtime again for every date of a page.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime local(date, time, zone);
    if (local.isValid())
        return local.toUTC();
    // The zone skips this wall time: read it with the offset in force before the gap, which lands
    // as far after the gap's start as the wall time is (02:30 on a spring-forward night is 03:30).
    const qint64 wallSeconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    // The offset is taken one day (86400 s) earlier, which is the pre-gap offset as long as the
    // zone has no other transition within that day. For a zone going from +1:00 to +2:00, wall
    // 02:30 gives 02:30 − 1 h = 01:30 UTC, which is 03:30 local.
    const int offsetBefore = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(wallSeconds - 86400, Qt::UTC));
    return QDateTime::fromSecsSinceEpoch(wallSeconds - offsetBefore, Qt::UTC);
}

VxInfoLabels VxInfoLabels::fromJson(const platform::JsonValue &value) {
    const platform::JsonObject o = value.toObject();
    VxInfoLabels l;
    l.m_originaltitle = o.optional<QString>("originaltitle"_L1);
    l.m_genre = o.optional<QStringList>("genre"_L1);
    l.m_year = o.optional<qint64>("year"_L1);
    l.m_duration = o.optional<qint64>("duration"_L1);
    l.m_director = o.optional<QStringList>("director"_L1);
    l.m_mpaa = o.optional<QString>("mpaa"_L1);
    l.m_studio = o.optional<QStringList>("studio"_L1);
    l.m_writer = o.optional<QStringList>("writer"_L1);
    l.m_premiered = readDate(o, "premiered"_L1, false);
    l.m_trailer = o.optional<QString>("trailer"_L1);
    // dateadded must carry the time part, and premiered must not: a premiered with a time fails
    // the length check.
    l.m_dateadded = readDate(o, "dateadded"_L1, true);
    l.m_mediatype = o.required<VxMediaType>("mediatype"_L1);
    l.m_season = o.optional<qint64>("season"_L1);
    l.m_episode = o.optional<qint64>("episode"_L1);
    l.m_network = o.optional<QString>("network"_L1);
    l.m_aired = o.optional<QString>("aired"_L1);
    l.m_country = o.optional<QStringList>("country"_L1);
    l.m_imdbnumber = o.optional<QString>("imdbnumber"_L1);
    l.m_status = o.optional<QString>("status"_L1);
    l.m_sortepisode = o.optional<qint64>("sortepisode"_L1);
    l.m_sortseason = o.optional<qint64>("sortseason"_L1);
    return l;
}

void VxInfoLabels::toJson(platform::JsonWriter &w) const {
    w.beginObject();
    w.field("originaltitle"_L1, m_originaltitle);
    w.field("genre"_L1, m_genre);
    w.field("year"_L1, m_year);
    w.field("duration"_L1, m_duration);
    w.field("director"_L1, m_director);
    w.field("mpaa"_L1, m_mpaa);
    w.field("studio"_L1, m_studio);
    w.field("writer"_L1, m_writer);
    // Dates go through writeDate rather than field. A premiered of "2015-03-13" read in a +1:00
    // zone is written as "2015-03-12T23:00:00Z".
    writeDate(w, "premiered"_L1, m_premiered);
    w.field("trailer"_L1, m_trailer);
    writeDate(w, "dateadded"_L1, m_dateadded);
    w.field("mediatype"_L1, m_mediatype);
    w.field("season"_L1, m_season);
    w.field("episode"_L1, m_episode);
    w.field("network"_L1, m_network);
    w.field("aired"_L1, m_aired);
    w.field("country"_L1, m_country);
    w.field("imdbnumber"_L1, m_imdbnumber);
    w.field("status"_L1, m_status);
    w.field("sortepisode"_L1, m_sortepisode);
    w.field("sortseason"_L1, m_sortseason);
    w.endObject();
}

} // namespace MirelKit
