#pragma once

#include "fanart_client/FanArtMovie.h"
#include "fanart_client/FanArtTVShow.h"
#include "fanart_client/FanartParser.h"
#include "fanart_client/FanartRequest.h"
#include "fanart_client/FanartResult.h"
#include "fanart_client/Music.h"

#include "platform/HttpProvider.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace FanArtKit {

// The client of the Fanart artwork service, API version 3: the artwork of one movie, TV show, music
// artist, record label or album, the lists of titles whose artwork changed since a time, and the
// bytes of one image.
//
// Every operation sends one GET and returns at once; its completion is called exactly once, on the
// client's own queue (a pool of at most 10 threads, never the main thread), except the "Empty
// api_key" answer of a JSON operation without a key, which comes on the calling thread before the
// operation returns. What the completion gets, by answer:
//
//   answer                        movie            latestMovies, show    latestShows, latestArtists, music
//   200, body decodes             success          success               success
//   200, body does not decode     "Parse Error"    "No data"             "No data available"
//   401                           "Unauthorized"   "Unauthorized"        "Unauthorized"
//   other status, no connection   "No data found"  "No data"             "No data available"
//
// The key is sent escaped in the query and never logged; nothing is cached or retried.
class FanartClient {
public:
    template <class T> using CompletionHandler = std::function<void(FanartResult<T>)>;
    // A TMDB identifier (written in decimal) or an IMDb identifier.
    using MovieIdentifier = std::variant<qint64, QString>;

    // The one client, made on first use and kept for the whole run.
    static FanartClient &shared();

    FanartClient(const FanartClient &) = delete;
    FanartClient &operator=(const FanartClient &) = delete;

    // Absent until start-up sets it; read afresh by every operation. An empty key is sent as it is.
    std::optional<QString> apiKey() const;
    void setApiKey(std::optional<QString> apiKey);

    void movie(qint64 tmdb, CompletionHandler<FanArtMovie> completionHandler) const;
    void movie(const QString &imdb, CompletionHandler<FanArtMovie> completionHandler) const;
    void movie(const MovieIdentifier &identifier, CompletionHandler<FanArtMovie> completionHandler) const;
    // `since` in seconds, truncated toward zero; a value that is not finite or does not fit 64 bits
    // sends nothing and gets the no-data text.
    void latestMovies(double since, CompletionHandler<QList<FanArtLatestMovie>> completionHandler) const;
    void show(qint64 identifier, CompletionHandler<FanArtTVShow> completionHandler) const;
    void latestShows(double since, CompletionHandler<QList<FanArtLatestTVShow>> completionHandler) const;
    void musicArtist(const QString &identifier,
                     CompletionHandler<std::shared_ptr<const MusicArtistArt>> completionHandler) const;
    void musicLabel(const QString &identifier,
                    CompletionHandler<std::shared_ptr<const MusicLabelArt>> completionHandler) const;
    void musicAlbum(const QString &identifier,
                    CompletionHandler<std::shared_ptr<const MusicAlbumArt>> completionHandler) const;
    void latestArtists(double since, CompletionHandler<QList<FanArtLatestTVShow>> completionHandler) const;
    // Needs no key. The bytes of a 200 answer (an empty body gives empty bytes); nothing for any
    // other status, a failed transfer or an address that is not http(s).
    void downloadImage(const QUrl &url, std::function<void(std::optional<QByteArray>)> completionHandler) const;

private:
    FanartClient();
    ~FanartClient();

    template <class T> struct ResultStep;
    template <class T> void send(FanartRequest request, ResultStep<T> step) const;
    template <class T>
    void sendTitle(FanartRequest::Case endpoint, const QString &identifier, ResultStep<T> step) const;
    template <class M>
    using MusicParse = std::shared_ptr<const M> (FanartParser::*)(const platform::JsonObject &) const;
    template <class M>
    void sendMusic(FanartRequest::Case endpoint, const QString &identifier, MusicParse<M> parse,
                   CompletionHandler<std::shared_ptr<const M>> completionHandler) const;
    template <class T> void sendLatest(FanartRequest::Case endpoint, double since, ResultStep<T> step) const;
    template <class T> bool refuseWithoutKey(const ResultStep<T> &step, QString &key) const;

    mutable QMutex m_keyMutex;
    std::optional<QString> m_apiKey;
    class OperationQueue;
    std::unique_ptr<OperationQueue> m_queue;
    platform::HttpProvider<FanartRequest> m_provider;
    platform::HttpProvider<FanartImageRequest> m_imageProvider;
    FanartParser m_parser;
};

} // namespace FanArtKit
