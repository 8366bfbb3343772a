#pragma once

#include "MirelKit/VxAvailableStreams.h"
#include "MirelKit/VxCast.h"
#include "MirelKit/VxI18NInfoLabels.h"
#include "MirelKit/VxInfoLabels.h"
#include "MirelKit/VxRatings.h"
#include "MirelKit/VxStreamInfo.h"

#include <QList>
#include <QString>

#include <optional>

namespace MirelKit {

// The ids of a title at outside services. The catalogue sends them all as texts; the four numeric
// ones are read as decimal integers (absent when the text is empty or not a 64-bit integer).
class VxSupportedServices {
public:
    VxSupportedServices(std::optional<qint64> trakt, std::optional<QString> slug, std::optional<qint64> tmdb,
                        std::optional<qint64> tvdb, std::optional<QString> imdb, std::optional<QString> trakt_with_type,
                        std::optional<qint64> csfd, std::optional<QString> fanart);
    static VxSupportedServices empty();

    std::optional<qint64> trakt() const { return m_trakt; }
    std::optional<qint64> tmdb() const { return m_tmdb; }
    std::optional<qint64> tvdb() const { return m_tvdb; }
    std::optional<qint64> csfd() const { return m_csfd; }
    const std::optional<QString> &slug() const { return m_slug; }
    const std::optional<QString> &imdb() const { return m_imdb; }
    const std::optional<QString> &trakt_with_type() const { return m_trakt_with_type; }
    const std::optional<QString> &fanart() const { return m_fanart; }

    // "+12", "-7", "007" give 12, -7, 7; "", " 1", "1.0", "+" and values beyond 64 bits give none.
    static std::optional<qint64> decimalIdentifier(const QString &text);

    static VxSupportedServices fromJson(const platform::JsonValue &value);
    // The numeric ids are written as JSON numbers.
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<qint64> m_trakt;
    std::optional<qint64> m_tmdb;
    std::optional<qint64> m_tvdb;
    std::optional<qint64> m_csfd;
    std::optional<QString> m_slug;
    std::optional<QString> m_imdb;
    std::optional<QString> m_trakt_with_type;
    std::optional<QString> m_fanart;
};

// A video attached to a title (a trailer and the like).
class VxVideos {
public:
    const std::optional<QString> &name() const { return m_name; }
    std::optional<qint64> size() const { return m_size; }
    const std::optional<QString> &type() const { return m_type; }
    const std::optional<QString> &url() const { return m_url; }
    const std::optional<QString> &lang() const { return m_lang; }

    static VxVideos fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    std::optional<QString> m_name;
    std::optional<qint64> m_size;
    std::optional<QString> m_type;
    std::optional<QString> m_url;
    std::optional<QString> m_lang;
};

// The body of one catalogue record ("_source"): labels, cast, ids, streams, videos and ratings.
class VxSource {
public:
    const VxInfoLabels &infoLabels() const { return m_infoLabels; }
    const QList<VxCast> &cast() const { return m_cast; }
    const std::optional<VxSupportedServices> &services() const { return m_services; }
    const QList<VxI18NInfoLabels> &i18NInfoLabels() const { return m_i18NInfoLabels; }
    const std::optional<VxAvailableStreams> &availableStreams() const { return m_availableStreams; }
    const QList<VxVideos> &videos() const { return m_videos; }
    const std::optional<VxRatings> &ratings() const { return m_ratings; }
    const std::optional<VxStreamInfo> &streamInfo() const { return m_streamInfo; }
    std::optional<qint64> childrenCount() const { return m_childrenCount; }
    std::optional<bool> isConcert() const { return m_isConcert; }
    const std::optional<QString> &dateAdded() const { return m_dateAdded; }
    const std::optional<QString> &country() const { return m_country; }
    const std::optional<QString> &language() const { return m_language; }
    std::optional<qint64> revenue() const { return m_revenue; }
    std::optional<qint64> budget() const { return m_budget; }
    const std::optional<QString> &rootParent() const { return m_rootParent; }
    std::optional<qint64> playCount() const { return m_playCount; }

    // The first "trailer" video whose url contains "youtube", as sent; none when there is none.
    std::optional<QString> trailerURL() const;

    static VxSource fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    VxSource() = default;

    VxInfoLabels m_infoLabels;
    QList<VxCast> m_cast;
    std::optional<VxSupportedServices> m_services;
    QList<VxI18NInfoLabels> m_i18NInfoLabels;
    std::optional<VxAvailableStreams> m_availableStreams;
    QList<VxVideos> m_videos;
    std::optional<VxRatings> m_ratings;
    std::optional<VxStreamInfo> m_streamInfo;
    std::optional<qint64> m_childrenCount;
    std::optional<bool> m_isConcert;
    std::optional<QString> m_dateAdded;
    std::optional<QString> m_country;
    std::optional<QString> m_language;
    std::optional<qint64> m_revenue;
    std::optional<qint64> m_budget;
    std::optional<QString> m_rootParent;
    std::optional<qint64> m_playCount;
};

} // namespace MirelKit
