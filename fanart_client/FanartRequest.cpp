/*
 * Maps a request case, an identifier or a time, and the key onto a Fanart version 3 endpoint.
 * title() and latest() are the only constructors: title() stores a time of 0, and latest() an
 * empty identifier. path() picks the route from the case, and task() puts the key and, for the
 * latest lists, the date into the query.
 */
#include "fanart_client/FanartRequest.h"

#include "platform/Config.h"
#include "platform/HttpEncoding.h"

namespace FanArtKit {

FanartRequest FanartRequest::title(Case endpoint, QString identifier, QString apiKey) {
    return FanartRequest(endpoint, std::move(identifier), 0, std::move(apiKey));
}

FanartRequest FanartRequest::latest(Case endpoint, qint64 since, QString apiKey) {
    return FanartRequest(endpoint, {}, since, std::move(apiKey));
}

QUrl FanartRequest::baseURL() const {
    QUrl base = platform::Config::serviceBase(QStringLiteral("fanart"));
    // An unset base stays empty and gets no "/v3"; setPath replaces any path the configured base
    // had.
    if (!base.isEmpty())
        base.setPath(QStringLiteral("/v3"));
    return base;
}

QString FanartRequest::path() const {
    // The identifier is escaped once for every case; the latest cases do not use it.
    const QString id = platform::pathSegment(m_identifier);
    switch (m_case) {
    case Case::movie:
        return QStringLiteral("/movies/") + id;
    case Case::latestMovies:
        return QStringLiteral("/movies/latest");
    case Case::show:
        return QStringLiteral("/tv/") + id;
    case Case::latestShows:
        return QStringLiteral("/tv/latest");
    case Case::musicArtist:
        return QStringLiteral("/music/") + id;
    case Case::musicLabel:
        return QStringLiteral("/music/labels/") + id;
    case Case::musicAlbum:
        return QStringLiteral("/music/albums/") + id;
    case Case::latestArtists:
        return QStringLiteral("/music/latest");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

platform::Task FanartRequest::task() const {
    platform::Parameters parameters{{QStringLiteral("api_key"), m_apiKey}};
    switch (m_case) {
    case Case::latestMovies:
    case Case::latestShows:
    case Case::latestArtists:
        // Only the latest lists send the date; title requests hold 0 there, which is never sent.
        parameters.insert(QStringLiteral("date"), m_since);
        break;
    default:
        break;
    }
    return platform::Task::withParameters(std::move(parameters), platform::ParameterEncoding::Query);
}

} // namespace FanArtKit
