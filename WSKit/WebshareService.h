#pragma once

#include "WSKit/WSAPIService.h"
#include "WSKit/WSModels.h"
#include "WSKit/WebshareStoring.h"
#include "platform/Publisher.h"

#include <memory>
#include <optional>

namespace WSKit {

// The app's one door to Webshare: logs in (salt, hash, login) and keeps the login in the credential
// store, reuses a stored login without any request, turns a file ident into a stream link, reads
// the account data and logs out. Keeps no credential in memory: every call reads the store afresh.
// Answers arrive on the main thread; the store is written there, before the caller sees them.
class WebshareService {
public:
    enum class WSError {
        missingLoginCredentials,
        unknownLoginToken,
        missingSaltOrFailedCreatingOfHash,
        loginTokenNotStored, // the login succeeded but the keychain refused its token
    };

    // With the real API service and the keychain store.
    WebshareService();
    WebshareService(std::unique_ptr<WSAPIService> api, std::unique_ptr<WebshareStoring> storage);
    ~WebshareService();
    WebshareService(const WebshareService &) = delete;
    WebshareService &operator=(const WebshareService &) = delete;

    const WSAPIService &api() const { return *m_api; }
    WebshareStoring &storage() { return *m_storage; }
    void setStorage(std::unique_ptr<WebshareStoring> storage) { m_storage = std::move(storage); }

    // A user name, a password hash and a token are stored (each only tested for presence).
    bool isLoggedIn() const;

    // true after a login, or at once, with no request, while a login is stored and isForceLogin is
    // false. Missing name or password are taken from the store.
    platform::Publisher<bool> connect(const std::optional<QString> &name, const std::optional<QString> &pass,
                                      bool isForceLogin);
    // connect() with the stored name and password.
    platform::Publisher<bool> connectWithExistingData();
    // Logs out and clears the stored login, also when the server does not confirm (its failure is
    // still reported).
    platform::Publisher<bool> logout();
    platform::Publisher<WSStreamModel> getStream(const QString &ident) const;
    platform::Publisher<WSUserModel> getUserData() const;

private:
    std::optional<WSTokenData> tokenData() const;
    // The stored token and the device's identifier, when both exist.
    std::optional<std::pair<QString, QString>> tokenAndDevice() const;
    platform::Publisher<bool> loginWithSalt(const WSSaltModel &saltModel, const QString &name, const QString &pass);
    void clearStorage();

    std::unique_ptr<WSAPIService> m_api;
    std::unique_ptr<WebshareStoring> m_storage;
    // Answers hold the facade weakly through this: once it is gone they store nothing.
    std::shared_ptr<WebshareService *> m_self;
};

QString errorDescription(WebshareService::WSError error);

} // namespace WSKit
