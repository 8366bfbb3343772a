#pragma once

#include "WSKit/WSAPIService.h"
#include "WSKit/WSModels.h"
#include "WSKit/WebshareStoring.h"
#include "platform/Publisher.h"
#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace WSKit {

// The app's one door to Webshare: logs in (salt, hash, login) and keeps the login in the credential
// store, reuses a stored login without any request, turns a file ident into a stream link, reads
// the account data and logs out.
//
// The stored login is read from the store once, without blocking the caller, and then kept in
// memory for the life of the login (the keychain is slow, and locked or stuck at times); a login,
// a logout and a forgotten login replace it. A keychain that cannot be read fails the operation with
// its error and changes nothing, so a stuck keyring is never taken for "logged out": the next
// operation reads again.
//
// When Webshare refuses a file link or the account data (an answer with a status other than "OK",
// as for a token it no longer accepts), the facade logs in once more with the stored name and
// password hash, keeps the new token and repeats the call once. Calls refused while that login runs
// wait for it rather than logging in again. When Webshare refuses that login too, the login is
// forgotten (memory and store) and the call fails with loginExpired; when it cannot be reached, the
// login stays and the call fails with that failure. A login forgets the old one in memory as soon as
// Webshare accepted it, before its entries are written. A renewal that ends after a login or logout
// changed the login stores and forgets nothing: the call is repeated with the login known now (none
// while a new login is still being written: the call then fails with unknownLoginToken).
//
// Use from the main thread; answers arrive there.
class WebshareService {
public:
    enum class WSError {
        missingLoginCredentials,
        unknownLoginToken,
        missingSaltOrFailedCreatingOfHash,
        loginTokenNotStored, // the login succeeded but the keychain refused to keep it
        loginExpired,        // the stored login was refused and logging in again failed: it is forgotten
    };

    // With the real API service and the keychain store.
    WebshareService();
    WebshareService(std::unique_ptr<WSAPIService> api, std::unique_ptr<WebshareStoring> storage);
    ~WebshareService();
    WebshareService(const WebshareService &) = delete;
    WebshareService &operator=(const WebshareService &) = delete;

    const WSAPIService &api() const { return *m_api; }
    WebshareStoring &storage() { return *m_storage; }
    // Replaces the store; the login known from the old one is dropped.
    void setStorage(std::unique_ptr<WebshareStoring> storage);

    // A user name, a password hash and a token are known (each only tested for presence), from the
    // store or from a login. Never touches the store: false until the stored login was read.
    bool isLoggedIn() const;
    // The user name of the known login, and whether its password hash is known.
    std::optional<QString> username() const;
    bool hasPasswordHash() const;

    // Whether a login is stored: read from the store the first time, from memory afterwards. Fails
    // with the store's error when it cannot be read; the next call then reads again.
    platform::Publisher<bool> checkLogin();
    // Sends whether a login is stored each time the facade learns it without a login or logout
    // asking: when the stored login is first read, and false when a refused login was forgotten.
    platform::Publisher<bool> loginStateChanges() const { return m_loginState.publisher(); }

    // true after a login, or at once, with no request, while a login is stored and isForceLogin is
    // false. Missing name or password are taken from the store.
    platform::Publisher<bool> connect(const std::optional<QString> &name, const std::optional<QString> &pass,
                                      bool isForceLogin);
    // connect() with the stored name and password.
    platform::Publisher<bool> connectWithExistingData();
    // Logs out and forgets the login, also when the server does not confirm (its failure is still
    // reported); a store that keeps the login fails with its error.
    platform::Publisher<bool> logout();
    platform::Publisher<WSStreamModel> getStream(const QString &ident);
    platform::Publisher<WSUserModel> getUserData();

private:
    // What the store holds of a login; each entry absent when not stored.
    struct StoredLogin {
        std::optional<QString> name;
        std::optional<QString> passwordHash;
        std::optional<QString> token;
    };
    using Self = std::weak_ptr<WebshareService *>;

    std::optional<WSTokenData> tokenData() const;
    // One entry of the store, read while the facade exists.
    static platform::Publisher<std::optional<QString>> readEntry(const Self &weak, WebshareKeychainKey key);
    // The stored login, from memory once it was read.
    platform::Publisher<StoredLogin> storedLogin();
    platform::Publisher<StoredLogin> readStoredLogin() const;
    platform::Publisher<StoredLogin> startReading();
    // Keeps `login` in memory as the one the store holds now.
    void remember(StoredLogin login);
    platform::Publisher<bool> loginWithSalt(const WSSaltModel &saltModel, const QString &name, const QString &pass);
    // Writes the entries in order, stopping at the first the store refuses.
    platform::Publisher<platform::Void> store(QList<std::pair<WebshareKeychainKey, std::optional<QString>>> entries);
    // Forgets the login in memory and in the store; fails with the store's error when it keeps it.
    platform::Publisher<platform::Void> forget();
    // `call` with the stored token and the device's identifier; an answer that `refused` calls a
    // refusal renews the token once and repeats the call.
    template <class T>
    platform::Publisher<T>
    withToken(std::function<platform::Publisher<T>(const QString &token, const QString &uuid)> call,
              std::function<bool(const T &)> refused);
    // The token to repeat a call with that was refused with the token of the login `generation`: a
    // renewal of that login, shared by every call refused while it runs; the token known now when
    // the login has changed since.
    platform::Publisher<QString> renewedToken(std::uint64_t generation);
    platform::Publisher<QString> startRenewal(std::uint64_t generation);
    // What a renewal of the login `generation` gives once Webshare answered.
    platform::Publisher<QString> settleRenewal(std::uint64_t generation, const platform::Result<WSLoginModel> &answer);
    platform::Publisher<QString> currentToken() const;
    // Forgets the login Webshare refused to renew, says so, and fails with loginExpired.
    platform::Publisher<QString> expire();

    std::unique_ptr<WSAPIService> m_api;
    std::unique_ptr<WebshareStoring> m_storage;
    // The stored login once read; nullopt while it was not (or could not be) read.
    std::optional<StoredLogin> m_login;
    // Counts the changes of m_login, so a read that started before one does not undo it.
    std::uint64_t m_loginGeneration = 0;
    // The read of the stored login in flight, if any.
    std::optional<platform::Publisher<StoredLogin>> m_reading;
    platform::AnyCancellable m_readingSubscription;
    platform::PassthroughSubject<bool> m_loginState;
    // The renewal in flight, for the login of `generation`; the subscriptions of the renewals not yet
    // finished (one that outlives a change of the login still answers the calls that wait on it).
    struct Renewal {
        std::uint64_t generation = 0;
        platform::Publisher<QString> token;
    };
    std::optional<Renewal> m_renewal;
    std::vector<std::pair<std::shared_ptr<bool>, platform::AnyCancellable>> m_renewals;
    // Answers hold the facade weakly through this: once it is gone they store nothing.
    std::shared_ptr<WebshareService *> m_self;
};

QString errorDescription(WebshareService::WSError error);

} // namespace WSKit
