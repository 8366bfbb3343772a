#pragma once

#include "MirelKit/RawEnum.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace MirelKit {

// The kind of a catalogue item. The raw texts are also the type keys the watch history stores.
enum class VxMediaType { movie, tvshow, season, episode };

template <> struct RawTexts<VxMediaType> {
    static constexpr QLatin1StringView name{"VxMediaType"};
    static constexpr std::array values{QLatin1StringView("movie"), QLatin1StringView("tvshow"),
                                       QLatin1StringView("season"), QLatin1StringView("episode")};
};

// The language-neutral labels of a title ("info_labels").
class VxInfoLabels {
public:
    const std::optional<QString> &originaltitle() const { return m_originaltitle; }
    const std::optional<QStringList> &genre() const { return m_genre; }
    std::optional<qint64> year() const { return m_year; }
    std::optional<qint64> duration() const { return m_duration; } // seconds
    const std::optional<QStringList> &director() const { return m_director; }
    const std::optional<QString> &mpaa() const { return m_mpaa; }
    const std::optional<QStringList> &studio() const { return m_studio; }
    const std::optional<QStringList> &writer() const { return m_writer; }
    const std::optional<QDateTime> &premiered() const { return m_premiered; } // an instant, in UTC
    const std::optional<QString> &trailer() const { return m_trailer; }
    const std::optional<QDateTime> &dateadded() const { return m_dateadded; } // an instant, in UTC
    VxMediaType mediatype() const { return m_mediatype; }
    std::optional<qint64> season() const { return m_season; }
    std::optional<qint64> episode() const { return m_episode; }
    const std::optional<QString> &network() const { return m_network; }
    const std::optional<QString> &aired() const { return m_aired; }
    const std::optional<QStringList> &country() const { return m_country; }
    const std::optional<QString> &imdbnumber() const { return m_imdbnumber; }
    const std::optional<QString> &status() const { return m_status; }
    std::optional<qint64> sortepisode() const { return m_sortepisode; }
    std::optional<qint64> sortseason() const { return m_sortseason; }

    // Reads a label date in the device's time zone: "yyyy-MM-dd" for "premiered" (midnight),
    // "yyyy-MM-dd HH:mm:ss" for "dateadded". A wall time that the zone skips (a daylight-saving gap)
    // moves forward by the gap's length; nullopt when the text does not match the pattern.
    static std::optional<QDateTime> parseLabelDate(const QString &text, bool withTime);

    static VxInfoLabels fromJson(const platform::JsonValue &value);
    // The dates are written as ISO 8601 instants in UTC ("2015-03-12T23:00:00Z").
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QString> m_originaltitle;
    std::optional<QStringList> m_genre;
    std::optional<qint64> m_year;
    std::optional<qint64> m_duration;
    std::optional<QStringList> m_director;
    std::optional<QString> m_mpaa;
    std::optional<QStringList> m_studio;
    std::optional<QStringList> m_writer;
    std::optional<QDateTime> m_premiered;
    std::optional<QString> m_trailer;
    std::optional<QDateTime> m_dateadded;
    VxMediaType m_mediatype = VxMediaType::movie;
    std::optional<qint64> m_season;
    std::optional<qint64> m_episode;
    std::optional<QString> m_network;
    std::optional<QString> m_aired;
    std::optional<QStringList> m_country;
    std::optional<QString> m_imdbnumber;
    std::optional<QString> m_status;
    std::optional<qint64> m_sortepisode;
    std::optional<qint64> m_sortseason;
};

} // namespace MirelKit
