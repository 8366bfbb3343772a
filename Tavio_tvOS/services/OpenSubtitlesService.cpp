/*
 * Maps keychain keys to names and backs the OpenSubtitles credential store. OpenSubtitlesStoring
 * turns plain getters and setters into deferred publishers, and OpenSubtitlesStore keeps one Entry
 * per key. OpenSubtitlesService::login fills in missing credentials from storage, calls the API,
 * then writes the username, the password and any new token back, without letting a failed write
 * fail the login. Its closures hold the service weakly through m_self.
 */
#include "Tavio_tvOS/services/OpenSubtitlesService.h"

namespace tavio {

QString rawValue(OpenSubtitlesKeychainKey key) {
    switch (key) {
    case OpenSubtitlesKeychainKey::username:
        return QStringLiteral("username");
    case OpenSubtitlesKeychainKey::password:
        return QStringLiteral("password");
    case OpenSubtitlesKeychainKey::token:
        return QStringLiteral("token");
    }
    return {};
}

std::optional<OpenSubtitlesKeychainKey> openSubtitlesKeychainKeyFromRawValue(const QString &raw) {
    // Reverse of rawValue over the three keys; any other text gives nullopt.
    for (const auto key :
         {OpenSubtitlesKeychainKey::username, OpenSubtitlesKeychainKey::password, OpenSubtitlesKeychainKey::token}) {
        if (rawValue(key) == raw)
            return key;
    }
    return std::nullopt;
}

// One service name for every key; the key name tells the items apart.
QString keychainService(OpenSubtitlesKeychainKey) {
    return QStringLiteral("com.tavio.opensubtitles");
}

// Each entry is built with nullopt as its first argument and its own key.
OpenSubtitlesStore::OpenSubtitlesStore()
    : m_username(std::nullopt, OpenSubtitlesKeychainKey::username),
      m_password(std::nullopt, OpenSubtitlesKeychainKey::password),
      m_token(std::nullopt, OpenSubtitlesKeychainKey::token) {}

// Every OSError value gets this same text.
QString errorDescription(OpenSubtitlesService::OSError) {
    return QStringLiteral("We dont have your credentials to login.");
}

platform::Publisher<std::optional<QString>> OpenSubtitlesStoring::read(OpenSubtitlesKeychainKey key) const {
    // The read runs at subscription, not here, and uses this, so the storing object must outlive
    // the subscription.
    return platform::Deferred([this, key] {
        switch (key) {
        case OpenSubtitlesKeychainKey::username:
            return platform::Just(username());
        case OpenSubtitlesKeychainKey::password:
            return platform::Just(password());
        case OpenSubtitlesKeychainKey::token:
            // Falls through to the token read below, which also serves any value outside the enum.
            break;
        }
        return platform::Just(token());
    });
}

platform::Publisher<platform::Void> OpenSubtitlesStoring::write(OpenSubtitlesKeychainKey key,
                                                                const std::optional<QString> &value) {
    return platform::Deferred([this, key, value] {
        switch (key) {
        case OpenSubtitlesKeychainKey::username:
            setUsername(value);
            break;
        case OpenSubtitlesKeychainKey::password:
            setPassword(value);
            break;
        case OpenSubtitlesKeychainKey::token:
            setToken(value);
            break;
        }
        // Always completes with Void; the setters report no outcome.
        return platform::Just(platform::Void());
    });
}

platform::Publisher<platform::Void> OpenSubtitlesStoring::erase() {
    return platform::Deferred([this] {
        // A false from removeAll becomes a GenericError "Not removed".
        return removeAll() ? platform::Just(platform::Void())
                           : platform::Fail<platform::Void>(platform::GenericError{QStringLiteral("Not removed")});
    });
}

const OpenSubtitlesStore::Entry &OpenSubtitlesStore::entry(OpenSubtitlesKeychainKey key) const {
    switch (key) {
    case OpenSubtitlesKeychainKey::username:
        return m_username;
    case OpenSubtitlesKeychainKey::password:
        return m_password;
    case OpenSubtitlesKeychainKey::token:
        break;
    }
    // The token entry is also the answer for any value outside the enum.
    return m_token;
}

platform::Publisher<platform::Void> OpenSubtitlesStore::erase() {
    // The entries are copied so the chain does not refer back to this store. Token, password and
    // username are erased in that order, each only after the one before has emitted.
    const Entry token = m_token, password = m_password, username = m_username;
    return token.erase()
        .flatMap([password](platform::Void) { return password.erase(); })
        .flatMap([username](platform::Void) { return username.erase(); });
}

bool OpenSubtitlesStore::removeAll() {
    // Every remove is still tried after a failure, because each call comes before the && test. The
    // result is true only if all three succeeded.
    bool removed = m_token.remove();
    removed = m_password.remove() && removed;
    return m_username.remove() && removed;
}

OpenSubtitlesService::OpenSubtitlesService(std::unique_ptr<OpenSubtitlesAPIServicing> api,
                                           std::unique_ptr<OpenSubtitlesStoring> storage)
    : m_api(std::move(api)), m_storage(std::move(storage)), m_self(std::make_shared<OpenSubtitlesService *>(this)) {}

OpenSubtitlesService::~OpenSubtitlesService() = default;

platform::Publisher<OSLoginResult> OpenSubtitlesService::login(const std::optional<QString> &name,
                                                               const std::optional<QString> &pass) {
    using platform::Publisher;
    const std::weak_ptr<OpenSubtitlesService *> weak = m_self;
    // A credential not given comes from the store.
    const auto givenOrStored = [weak](const std::optional<QString> &given, OpenSubtitlesKeychainKey key) {
        if (given)
            return platform::Just(given);
        const auto self = weak.lock();
        return self ? (*self)->m_storage->read(key) : platform::Empty<std::optional<QString>>();
    };
    return givenOrStored(name, OpenSubtitlesKeychainKey::username)
        .flatMap([weak, pass, givenOrStored](const std::optional<QString> &username) {
            // A missing username fails before the password is even read.
            if (!username)
                return platform::Fail<OSLoginResult>(OSError::missingLoginCredentials);
            return givenOrStored(pass, OpenSubtitlesKeychainKey::password)
                .flatMap([weak, username](const std::optional<QString> &password) {
                    const auto self = weak.lock();
                    if (!password)
                        return platform::Fail<OSLoginResult>(OSError::missingLoginCredentials);
                    // The service went away while reading: end with no value rather than call a
                    // destroyed API.
                    if (!self)
                        return platform::Empty<OSLoginResult>();
                    return (*self)
                        ->m_api->login(*username, *password)
                        .flatMap([weak, username, password](const OSLoginResult &result) {
                            const auto self = weak.lock();
                            // The answer is still delivered when the service is gone, but nothing
                            // is stored.
                            if (!self)
                                return platform::Just(result);
                            // Each write only while the service still exists.
                            const auto write = [weak](OpenSubtitlesKeychainKey key,
                                                      const std::optional<QString> &value) {
                                const auto self = weak.lock();
                                return self ? (*self)->m_storage->write(key, value) : platform::Just(platform::Void());
                            };
                            // The credentials written back are the ones just used, whether given
                            // or read from the store; the username is written before the password.
                            Publisher<platform::Void> stored =
                                write(OpenSubtitlesKeychainKey::username, username)
                                    .flatMap([write, password](platform::Void) {
                                        return write(OpenSubtitlesKeychainKey::password, password);
                                    });
                            // An answer without a token keeps the stored one.
                            if (result.token)
                                stored = stored.flatMap([write, token = result.token](platform::Void) {
                                    return write(OpenSubtitlesKeychainKey::token, token);
                                });
                            // Failed writes are swallowed so the caller always gets the login
                            // result; API failures come before this chain and still pass through.
                            return stored
                                .catchError([](const platform::Error &) { return platform::Just(platform::Void()); })
                                .map([result](platform::Void) { return result; });
                        });
                });
        });
}

} // namespace tavio
