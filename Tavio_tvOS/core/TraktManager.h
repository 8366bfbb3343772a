#pragma once

#include "platform/Error.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavio {

// What the app asks of the Trakt web-API client: its OAuth client, whether a viewer is signed in,
// and the refresh of the tokens.
class TraktManaging {
public:
    enum class RefreshState { noTokens, validTokens, refreshTokens, expiredTokens };
    struct OAuthClient {
        QString clientId;
        QString clientSecret;
        QString redirectURI;
        bool staging = false;
    };
    // Receives no error on success.
    using RefreshCompletion = std::function<void(const std::optional<platform::Error> &)>;

    virtual ~TraktManaging() = default;

    virtual void setOAuthClient(const OAuthClient &client) = 0;
    virtual bool isSignedIn() const = 0;
    virtual RefreshState refreshState() const = 0;
    // Refreshes the tokens when they are due; the completion runs once, on a thread of the client's
    // choosing.
    virtual void checkToRefresh(RefreshCompletion completion) = 0;
};

// The Trakt client of this build. It talks to no service: no viewer can sign in, so it always reports
// signed out with no tokens, and a refresh completes at once with a failure.
class TraktManager final : public TraktManaging {
public:
    // The one process-wide client.
    static std::shared_ptr<TraktManager> shared();

    void setOAuthClient(const OAuthClient &client) override { m_client = client; }
    const OAuthClient &oauthClient() const { return m_client; }
    bool isSignedIn() const override { return false; }
    RefreshState refreshState() const override { return RefreshState::noTokens; }
    void checkToRefresh(RefreshCompletion completion) override;

private:
    OAuthClient m_client;
};

// The failure of a Trakt operation this build cannot do.
struct TraktUnavailableError {
    QString description() const { return QStringLiteral("Signing in to Trakt is not available."); }
};

// What the app asks of the TMDB web-API client: only its API key.
class TMDBClient {
public:
    static TMDBClient &shared();
    std::optional<QString> apiKey() const;
    void setApiKey(const std::optional<QString> &key);

private:
    std::optional<QString> m_apiKey;
};

} // namespace tavio
