#pragma once

#include "platform/HttpTarget.h"

#include <QString>
#include <QUrl>

namespace FanArtKit {

// The endpoints of the Fanart service's API version 3: GETs under "<fanart host>/v3", the key in the
// query item "api_key" and, for the latest lists, the time in "date". Identifiers and the key are
// escaped, so no outside text can reach another endpoint. The host is the "fanart" service of the
// installation's configuration; unset, no request can be made.
class FanartRequest : public platform::HttpTarget {
public:
    enum class Case { movie, latestMovies, show, latestShows, musicArtist, musicLabel, musicAlbum, latestArtists };

    // `identifier` for the single-title cases, the time in whole seconds for the latest lists.
    static FanartRequest title(Case endpoint, QString identifier, QString apiKey);
    static FanartRequest latest(Case endpoint, qint64 since, QString apiKey);

    Case endpoint() const { return m_case; }

    QUrl baseURL() const override;
    QString path() const override;
    platform::HttpMethod method() const override { return platform::HttpMethod::Get; }
    platform::Task task() const override;
    // The key travels in the query: only over https or to this machine.
    bool carriesCredentials() const override { return true; }
    QString baseURLSetting() const override { return QStringLiteral("services/fanart"); }
    // The artwork lists of one title or of the latest changes, as JSON.
    qint64 maxResponseBytes() const override { return 4 * 1024 * 1024; }

private:
    FanartRequest(Case endpoint, QString identifier, qint64 since, QString apiKey)
        : m_case(endpoint), m_identifier(std::move(identifier)), m_since(since), m_apiKey(std::move(apiKey)) {}

    Case m_case;
    QString m_identifier;
    qint64 m_since = 0;
    QString m_apiKey;
};

// An image at a complete address, fetched as it is.
class FanartImageRequest : public platform::HttpTarget {
public:
    explicit FanartImageRequest(QUrl url) : m_url(std::move(url)) {}

    QUrl baseURL() const override { return m_url; }
    QString path() const override { return {}; }
    platform::HttpMethod method() const override { return platform::HttpMethod::Get; }
    platform::Task task() const override { return platform::Task::plain(); }
    qint64 maxResponseBytes() const override { return platform::kMaxImageBytes; }
    // A picture, which may take long on a slow line: only a stalled one ends.
    std::chrono::milliseconds deadline() const override { return {}; }

private:
    QUrl m_url;
};

} // namespace FanArtKit
