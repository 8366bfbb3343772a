#pragma once

#include "platform/Json.h"

#include <QHash>
#include <QString>

#include <optional>

namespace MirelKit {

// One rating service's score of a title.
class VxRating {
public:
    std::optional<double> rating() const { return m_rating; }
    std::optional<qint64> votes() const { return m_votes; }

    // Ten times the rating, truncated towards zero, with " %": 7.49 gives "74 %". "??" without a
    // rating, and for one whose tenfold value is not a finite 64-bit integer.
    QString percentage() const;

    static VxRating fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<double> m_rating;
    std::optional<qint64> m_votes;
};

// The ratings of one title by service.
class VxRatings {
public:
    const std::optional<VxRating> &csfd() const { return m_csfd; }
    const std::optional<VxRating> &imdb() const { return m_imdb; }
    const std::optional<VxRating> &trakt() const { return m_trakt; }
    const std::optional<VxRating> &tmdb() const { return m_tmdb; }
    const std::optional<VxRating> &tvdb() const { return m_tvdb; }
    const std::optional<VxRating> &fanart() const { return m_fanart; }

    // "CSFD", "IMDB", "TRAKT" and "TMDB" for the ratings present; in no defined order.
    QHash<QString, VxRating> ratings() const;
    // The percentage of the map's first entry (any one of them); none without ratings.
    std::optional<QString> primaryRatingTitle() const;
    // "CSFD: 75 %, IMDB: 81 %" in the map's order; empty without ratings.
    QString allRatingsTitle() const;

    static VxRatings fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<VxRating> m_csfd;
    std::optional<VxRating> m_imdb;
    std::optional<VxRating> m_trakt;
    std::optional<VxRating> m_tmdb;
    std::optional<VxRating> m_tvdb;
    std::optional<VxRating> m_fanart;
};

} // namespace MirelKit
