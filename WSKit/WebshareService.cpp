/*
 * Keeps the viewer's Webshare login and runs every authenticated call through it. The login is
 * read once from the store into m_login, and callers who ask at the same time share one read.
 * connect hashes the password with the account's salt, logs in through WSAPIService and writes the
 * name, password, hash and token back one after another. Token calls go through withToken, which
 * logs in again with the stored hash after a refusal and repeats the call once. m_loginGeneration
 * rises with every change of the login, so asynchronous steps can drop results that belong to a
 * login since replaced.
 */
#include "WSKit/WebshareService.h"

#include "WSKit/PasswordHash.h"
#include "WSKit/WSKitLog.h"
#include "WSKit/WSStore.h"
#include "platform/Device.h"
#include "platform/Result.h"

namespace WSKit {

using platform::Fail;
using platform::Just;
using platform::Publisher;
using platform::Void;
using Key = WebshareKeychainKey;
using WSError = WebshareService::WSError;

namespace {

// What a step gives when the facade is gone: nothing.
template <class T> Publisher<T> gone() {
    return platform::Empty<T>();
}

// The value or the failure of `publisher` as one value, so the next step sees both.
template <class T> Publisher<platform::Result<T>> settled(const Publisher<T> &publisher) {
    // Both outcomes arrive as a value: a failure becomes a Result holding the error instead of
    // ending the chain. A later step can then do its own work, as logout's forgetting does, before
    // resume passes the failure on.
    return publisher.map([](T value) { return platform::Result<T>(std::move(value)); })
        .catchError([](const platform::Error &error) { return Just(platform::Result<T>(error)); });
}

// Turns a settled Result back into what it came from: its value, or a failure with the same error.
template <class T> Publisher<T> resume(const platform::Result<T> &result) {
    return result.ok() ? Just(result.value()) : Fail<T>(result.error());
}

// An answer that says no: a status other than "OK". Webshare answers so for a token it no longer
// accepts (and for other refusals, which a renewal does not mend; the repeat then says so again).
bool isRefusal(const std::optional<QString> &status) {
    // An absent status is no refusal. Any status text other than exactly "OK" is one, "FATAL" for
    // example.
    return status && *status != QLatin1String("OK");
}

} // namespace

QString errorDescription(WebshareService::WSError error) {
    switch (error) {
    case WSError::missingLoginCredentials:
        return QStringLiteral("We dont have your credentials to login.");
    case WSError::unknownLoginToken:
        return QStringLiteral("We miss your login token");
    case WSError::missingSaltOrFailedCreatingOfHash:
        return QStringLiteral("Some problems with password");
    case WSError::loginTokenNotStored:
        return QStringLiteral("Your login could not be saved in the keychain.");
    case WSError::loginExpired:
        return QStringLiteral("Your Webshare login is no longer valid. Please log in again.");
    }
    return {};
}

// The default pair: a real API client and the keychain store.
WebshareService::WebshareService() : WebshareService(std::make_unique<WSAPIService>(), std::make_unique<WSStore>()) {}

WebshareService::WebshareService(std::unique_ptr<WSAPIService> api, std::unique_ptr<WebshareStoring> storage)
    : m_api(std::move(api)), m_storage(std::move(storage)), m_self(std::make_shared<WebshareService *>(this)) {}

WebshareService::~WebshareService() = default;

void WebshareService::setStorage(std::unique_ptr<WebshareStoring> storage) {
    // Dropping the cached login and the shared read makes the next caller read the new store. The
    // generation bump makes a read or renewal still running against the old store discard its
    // result.
    m_storage = std::move(storage);
    m_login.reset();
    m_reading.reset();
    ++m_loginGeneration;
}

std::optional<WSTokenData> WebshareService::tokenData() const {
    // A login counts only when the name, the password hash and the token are all present; if any
    // one is missing, the result is nullopt.
    if (!m_login || !m_login->name || !m_login->passwordHash || !m_login->token)
        return std::nullopt;
    return WSTokenData{*m_login->token, *m_login->passwordHash, *m_login->name};
}

bool WebshareService::isLoggedIn() const {
    return tokenData().has_value();
}

std::optional<QString> WebshareService::username() const {
    return m_login ? m_login->name : std::nullopt;
}

bool WebshareService::hasPasswordHash() const {
    return m_login && m_login->passwordHash;
}

// Every change of the remembered login, forgetting included, moves the generation on. Steps that
// captured the old number can then tell that their login is gone.
void WebshareService::remember(StoredLogin login) {
    m_login = std::move(login);
    ++m_loginGeneration;
}

Publisher<std::optional<QString>> WebshareService::readEntry(const Self &weak, WebshareKeychainKey key) {
    // With the facade gone, the read gives no value and the chained steps never run.
    const auto self = weak.lock();
    return self ? (*self)->m_storage->read(key) : gone<std::optional<QString>>();
}

// Reads the name, then the hash, then the token, one after the other; a failing read fails the
// whole login. The password is not part of the remembered login.
Publisher<WebshareService::StoredLogin> WebshareService::readStoredLogin() const {
    const auto read = [weak = Self(m_self)](Key key) { return readEntry(weak, key); };
    return read(Key::username).flatMap([read](const std::optional<QString> &name) {
        return read(Key::passHash).flatMap([read, name](const std::optional<QString> &hash) {
            return read(Key::token).map([name, hash](const std::optional<QString> &token) {
                return StoredLogin{name, hash, token};
            });
        });
    });
}

Publisher<WebshareService::StoredLogin> WebshareService::storedLogin() {
    const Self weak = m_self;
    // Deferred, so the choice between the cache, the running read and a new read is made at
    // subscription time, not when storedLogin is called.
    return platform::Deferred([weak]() -> Publisher<StoredLogin> {
        const auto self = weak.lock();
        if (!self)
            return gone<StoredLogin>();
        if ((*self)->m_login)
            return Just(*(*self)->m_login);
        // A caller who asks while the store is being read shares that read instead of starting
        // another one.
        return (*self)->m_reading ? *(*self)->m_reading : (*self)->startReading();
    });
}

Publisher<WebshareService::StoredLogin> WebshareService::startReading() {
    const Self weak = m_self;
    // Captured so that a login or logout finishing during the read can be detected.
    const std::uint64_t generation = m_loginGeneration;
    const auto finished = std::make_shared<bool>(false);
    // One read serves every caller that asks while it runs.
    Publisher<StoredLogin> reading = platform::Future<StoredLogin>([&](platform::Promise<StoredLogin> promise) {
        m_readingSubscription = readStoredLogin().sink(
            [weak, promise, finished](const platform::Completion &completion) {
                *finished = true;
                // The shared read is cleared once it ends, whether it succeeded or failed. After a
                // failure, the next caller therefore reads the store again.
                if (const auto self = weak.lock())
                    (*self)->m_reading.reset();
                if (completion.error)
                    promise.fail(*completion.error);
            },
            [weak, promise, generation](const StoredLogin &read) {
                const auto self = weak.lock();
                // With the facade gone, what was read is still handed to the waiting callers.
                if (!self)
                    return promise(read);
                WebshareService &facade = **self;
                // A login or logout that finished while the store was read wins over what was read.
                if (facade.m_login || facade.m_loginGeneration != generation)
                    return promise(facade.m_login.value_or(StoredLogin{}));
                // The read becomes the cached login, and observers of m_loginState learn whether
                // it is a complete login.
                facade.remember(read);
                facade.m_loginState.send(facade.isLoggedIn());
                promise(read);
            });
    });
    // A read that already ended while the Future was being set up is not cached. Its completion
    // has already run, so nothing would ever clear m_reading again.
    if (!*finished)
        m_reading = reading;
    return reading;
}

Publisher<bool> WebshareService::checkLogin() {
    const Self weak = m_self;
    // The value is ignored. What matters is that the store has been read by now, so isLoggedIn
    // sees the stored login.
    return storedLogin().map([weak](const StoredLogin &) {
        const auto self = weak.lock();
        return self && (*self)->isLoggedIn();
    });
}

// Example: connect(nullopt, nullopt, false) with a complete stored login answers true without any
// request. With isForceLogin set, it reads the stored name and password and logs in again.
Publisher<bool> WebshareService::connect(const std::optional<QString> &name, const std::optional<QString> &pass,
                                         bool isForceLogin) {
    const Self weak = m_self;
    // A credential not given comes from the store.
    const auto givenOrStored = [weak](const std::optional<QString> &given, Key key) {
        // Only an absent credential is read from the store; a given one is used as it is.
        return given ? Just(given) : readEntry(weak, key);
    };
    return storedLogin().flatMap([weak, name, pass, isForceLogin, givenOrStored](const StoredLogin &) {
        const auto self = weak.lock();
        if (!self)
            return gone<bool>();
        if ((*self)->isLoggedIn() && !isForceLogin)
            return Just(true);
        return givenOrStored(name, Key::username)
            .flatMap([weak, pass, givenOrStored](const std::optional<QString> &user) {
                if (!user)
                    return Fail<bool>(WSError::missingLoginCredentials);
                return givenOrStored(pass, Key::password).flatMap([weak, user](const std::optional<QString> &password) {
                    const auto self = weak.lock();
                    if (!password)
                        return Fail<bool>(WSError::missingLoginCredentials);
                    if (!self)
                        return gone<bool>();
                    // The salt is requested for the name as given; loginWithSalt checks that the
                    // answer actually carries one.
                    return (*self)->m_api->getSalt(*user).flatMap([weak, user, password](const WSSaltModel &salt) {
                        const auto self = weak.lock();
                        if (!self)
                            return Fail<bool>(WSError::missingSaltOrFailedCreatingOfHash);
                        return (*self)->loginWithSalt(salt, *user, *password);
                    });
                });
            });
    });
}

Publisher<bool> WebshareService::loginWithSalt(const WSSaltModel &saltModel, const QString &name, const QString &pass) {
    // An answer without a salt fails here, before any hash is made or any login is sent.
    if (!saltModel.salt)
        return Fail<bool>(WSError::missingSaltOrFailedCreatingOfHash);
    const QString hash = hashPassword(pass, *saltModel.salt);

    // Only the hash leaves the device, never the password.
    const platform::Parameters params{{QStringLiteral("username_or_email"), name},
                                      {QStringLiteral("password"), hash},
                                      {QStringLiteral("keep_logged_in"), 1}};
    const Self weak = m_self;
    return m_api->login(params).flatMap([weak, name, pass, hash](const WSLoginModel &answer) {
        const auto self = weak.lock();
        if (!self) // a facade that no longer exists stores nothing
            return Just(true);
        const StoredLogin login{name, hash, answer.token};
        // The old login is gone from now on, as in forget(): a renewal of it that answers while these
        // entries are written must write nothing, or the keychain would end with this name and hash
        // and the old login's token.
        (*self)->remember(StoredLogin{});
        // Without all of it stored the login would be lost at the next start: say so now.
        return (*self)
            ->store({{Key::username, name}, {Key::password, pass}, {Key::passHash, hash}, {Key::token, answer.token}})
            .catchError([](const platform::Error &) { return Fail<Void>(WSError::loginTokenNotStored); })
            .map([weak, login](Void) {
                // Reached only when all four writes succeeded. A failing write became
                // loginTokenNotStored above, which leaves the emptied login in memory, so the
                // facade stays logged out. This remember also bumps the generation, which turns
                // away any renewal begun earlier.
                if (const auto self = weak.lock())
                    (*self)->remember(login);
                return true;
            });
    });
}

// Writes the entries one at a time in list order, each after the previous write succeeded. The
// first failing write fails the whole and leaves the later entries unwritten. An empty list
// succeeds at once.
Publisher<Void> WebshareService::store(QList<std::pair<WebshareKeychainKey, std::optional<QString>>> entries) {
    if (entries.isEmpty())
        return Just(Void());
    const auto [key, value] = entries.takeFirst();
    const Self weak = m_self;
    return m_storage->write(key, value).flatMap([weak, entries](Void) {
        const auto self = weak.lock();
        // Each step is handed the rest of the list, so four entries make four chained writes.
        return self ? (*self)->store(entries) : gone<Void>();
    });
}

Publisher<Void> WebshareService::forget() {
    // Gone from memory whatever the store does: nothing uses this login any more.
    remember(StoredLogin{});
    return store({{Key::username, std::nullopt},
                  {Key::password, std::nullopt},
                  {Key::passHash, std::nullopt},
                  {Key::token, std::nullopt}});
}

// Unlike connect, this fails at once with missingLoginCredentials unless both the name and the
// password are stored. It never forces a new login.
Publisher<bool> WebshareService::connectWithExistingData() {
    const Self weak = m_self;
    const auto read = [weak](Key key) { return readEntry(weak, key); };
    return read(Key::username).flatMap([weak, read](const std::optional<QString> &name) {
        if (!name)
            return Fail<bool>(WSError::missingLoginCredentials);
        return read(Key::password).flatMap([weak, name](const std::optional<QString> &password) {
            if (!password)
                return Fail<bool>(WSError::missingLoginCredentials);
            const auto self = weak.lock();
            return self ? (*self)->connect(name, password, false) : gone<bool>();
        });
    });
}

Publisher<bool> WebshareService::logout() {
    const Self weak = m_self;
    return storedLogin().flatMap([weak](const StoredLogin &login) {
        // The device identifier is part of the logout request. Without it, as without a token,
        // logout fails before any request is sent.
        const std::optional<QString> uuid = platform::Device::identifierForVendor();
        const auto self = weak.lock();
        if (!login.token || !uuid)
            return Fail<bool>(WSError::unknownLoginToken);
        if (!self)
            return gone<bool>();
        // The viewer asked to leave: the login is forgotten whether or not the server confirms, or a
        // token the server no longer knows would keep them logged in for good.
        return settled((*self)->m_api->logout(*uuid, *login.token))
            .flatMap([weak](const platform::Result<bool> &answer) {
                const auto self = weak.lock();
                // With the facade gone there is nothing to forget, so the server's answer is
                // passed on as it came.
                if (!self)
                    return resume(answer);
                // Only the API's outcome reaches resume. If forget itself fails, that failure ends
                // the chain instead.
                return (*self)->forget().flatMap([answer](Void) { return resume(answer); });
            });
    });
}

// Runs call with the current token and the device identifier. When refused judges the answer a
// refusal, the login is renewed and call runs once more with the new token. That second answer is
// returned as it is, refusal or not, so a call never loops.
template <class T>
Publisher<T> WebshareService::withToken(std::function<Publisher<T>(const QString &, const QString &)> call,
                                        std::function<bool(const T &)> refused) {
    const Self weak = m_self;
    return storedLogin().flatMap([weak, call, refused](const StoredLogin &login) {
        const std::optional<QString> uuid = platform::Device::identifierForVendor();
        if (!login.token || !uuid)
            return Fail<T>(WSError::unknownLoginToken);
        // The login this token belongs to: a refusal renews that login, never one that came after it.
        const auto self = weak.lock();
        // If the facade is already gone, the number is never used, because the answer is then
        // returned without a renewal.
        const std::uint64_t generation = self ? (*self)->m_loginGeneration : 0;
        return call(*login.token, *uuid).flatMap([weak, call, refused, uuid, generation](const T &answer) {
            const auto self = weak.lock();
            // An answer that is no refusal, or a facade that is gone, goes straight to the caller.
            if (!refused(answer) || !self)
                return Just(answer);
            return (*self)->renewedToken(generation).flatMap([call, uuid](const QString &token) {
                return call(token, *uuid);
            });
        });
    });
}

// Example: three calls refused under generation 5 share one login request. If the login changed
// since a call was refused, the token known now is used instead, or unknownLoginToken when there
// is none.
Publisher<QString> WebshareService::renewedToken(std::uint64_t generation) {
    if (generation != m_loginGeneration) {
        qCInfo(lcWebshare)
            << "The Webshare login changed since the refused call; it is repeated with the login known now";
        return currentToken();
    }
    if (m_renewal && m_renewal->generation == generation)
        return m_renewal->token;
    return startRenewal(generation);
}

Publisher<QString> WebshareService::startRenewal(std::uint64_t generation) {
    const StoredLogin login = m_login.value_or(StoredLogin{});
    // Without a name and hash there is nothing to log in with, so the login is forgotten and the
    // call fails with loginExpired.
    if (!login.name || !login.passwordHash)
        return expire();
    qCInfo(lcWebshare) << "Webshare refused the login token; logging in again with the stored login";
    // The stored hash is what the login sends; no salt is needed for it.
    const platform::Parameters params{{QStringLiteral("username_or_email"), *login.name},
                                      {QStringLiteral("password"), *login.passwordHash},
                                      {QStringLiteral("keep_logged_in"), 1}};
    const Self weak = m_self;
    const auto finished = std::make_shared<bool>(false);
    // Moved into m_renewals below while the renewal is still running, so that it outlives this
    // method.
    platform::AnyCancellable subscription;
    // One login serves every call refused while it runs.
    Publisher<QString> renewing = platform::Future<QString>([&](platform::Promise<QString> promise) {
        subscription = settled(m_api->login(params))
                           .flatMap([weak, generation](const platform::Result<WSLoginModel> &answer) {
                               const auto self = weak.lock();
                               return self ? (*self)->settleRenewal(generation, answer) : gone<QString>();
                           })
                           .sink(
                               [weak, promise, finished, generation](const platform::Completion &completion) {
                                   *finished = true;
                                   // Only this renewal's own entry is cleared; a renewal started
                                   // later for another generation stays.
                                   if (const auto self = weak.lock();
                                       self && (*self)->m_renewal && (*self)->m_renewal->generation == generation)
                                       (*self)->m_renewal.reset();
                                   if (completion.error)
                                       promise.fail(*completion.error);
                               },
                               [promise](const QString &token) { promise(token); });
    });
    // A renewal that already ended while it was being set up is neither shared nor kept.
    if (!*finished) {
        m_renewal = Renewal{generation, renewing};
        // Subscriptions of renewals that have finished are dropped first, so m_renewals holds only
        // the running ones plus this one.
        std::erase_if(m_renewals, [](const auto &renewal) { return *renewal.first; });
        m_renewals.emplace_back(finished, std::move(subscription));
    }
    return renewing;
}

Publisher<QString> WebshareService::settleRenewal(std::uint64_t generation,
                                                  const platform::Result<WSLoginModel> &answer) {
    // A login or a logout came while Webshare answered: the renewal belongs to a login that is gone,
    // so it neither stores its token nor forgets anything.
    if (generation != m_loginGeneration) {
        qCInfo(lcWebshare) << "The Webshare login changed while it was renewed; the renewal is dropped";
        return currentToken();
    }
    if (!answer.ok()) {
        const auto *error = answer.error().as<WSAPIService::WSServiceError>();
        // Webshare refused the stored name and hash themselves, so another renewal cannot help and
        // the login is forgotten.
        if (error && *error == WSAPIService::WSServiceError::didNotReceivedLoginToken)
            return expire();
        return Fail<QString>(answer.error()); // not a refusal (the service failed): the login stays
    }
    // Only the token changes; the name and hash stay as they were remembered.
    const QString token = *answer.value().token;
    StoredLogin renewed = m_login.value_or(StoredLogin{});
    renewed.token = token;
    // This also bumps the generation. A later refusal of the new token therefore starts a fresh
    // renewal instead of reusing this one.
    remember(renewed);
    // A store that refuses the new token only costs another renewal at the next start.
    return m_storage->write(Key::token, token)
        .catchError([](const platform::Error &) {
            qCWarning(lcWebshare) << "The renewed Webshare login could not be stored";
            return Just(Void());
        })
        .map([token](Void) { return token; });
}

Publisher<QString> WebshareService::currentToken() const {
    // Fails with unknownLoginToken when no login or no token is remembered, as after a logout.
    if (m_login && m_login->token)
        return Just(*m_login->token);
    return Fail<QString>(WSError::unknownLoginToken);
}

Publisher<QString> WebshareService::expire() {
    qCWarning(lcWebshare) << "Webshare refused the stored login; it is forgotten";
    const Self weak = m_self;
    // A store that fails to empty is ignored here: the login is already gone from memory, and the
    // caller gets loginExpired either way.
    Publisher<Void> forgetting = forget().catchError([](const platform::Error &) { return Just(Void()); });
    // Read after forget, whose remember has already moved the generation on, so the number names
    // the forgotten state.
    const std::uint64_t forgotten = m_loginGeneration;
    return forgetting.flatMap([weak, forgotten](Void) {
        // Not when a login came while the store was emptied: the viewer is logged in again.
        if (const auto self = weak.lock(); self && (*self)->m_loginGeneration == forgotten)
            (*self)->m_loginState.send(false);
        // Always fails, so the caller of the refused call gets loginExpired.
        return Fail<QString>(WSError::loginExpired);
    });
}

Publisher<WSStreamModel> WebshareService::getStream(const QString &ident) {
    const Self weak = m_self;
    // The API's raw answer is used so that a refusal can be told apart from an answer that only
    // lacks its link.
    return withToken<std::optional<WSStreamModel>>(
               [weak, ident](const QString &token, const QString &uuid) {
                   const auto self = weak.lock();
                   return self ? (*self)->m_api->getStreamLinkAnswer(ident, uuid, token)
                               : gone<std::optional<WSStreamModel>>();
               },
               [](const std::optional<WSStreamModel> &answer) {
                   // A refusal is an XML answer with no link and a status other than "OK". An
                   // answer that is not XML is never renewed.
                   return answer && !answer->link && isRefusal(answer->status);
               })
        .tryMap([](const std::optional<WSStreamModel> &answer) {
            // After any renewal, an answer still without a link fails with missingLoginLink.
            if (!answer || !answer->link)
                throw platform::Error(WSAPIService::WSServiceError::missingLoginLink);
            return *answer;
        });
}

Publisher<WSUserModel> WebshareService::getUserData() {
    const Self weak = m_self;
    // The account data counts as refused, and is renewed once, whenever it carries a status other
    // than "OK".
    return withToken<WSUserModel>(
        [weak](const QString &token, const QString &uuid) {
            const auto self = weak.lock();
            return self ? (*self)->m_api->getUserData(uuid, token) : gone<WSUserModel>();
        },
        [](const WSUserModel &user) { return isRefusal(user.status); });
}

} // namespace WSKit
