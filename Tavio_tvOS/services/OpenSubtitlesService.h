#pragma once

#include "Tavio_tvOS/services/OSModels.h"
#include "Tavio_tvOS/services/OSService.h"
#include "platform/Publisher.h"
#include "platform/SecureStorage.h"

#include <QString>

#include <memory>
#include <optional>

namespace tavio {

// The keychain items of the OpenSubtitles login, under "com.tavio.opensubtitles".
enum class OpenSubtitlesKeychainKey { username, password, token };

QString rawValue(OpenSubtitlesKeychainKey key);
std::optional<OpenSubtitlesKeychainKey> openSubtitlesKeychainKeyFromRawValue(const QString &raw);
QString keychainService(OpenSubtitlesKeychainKey key);

// Where the OpenSubtitles login is kept. The getters and setters answer at once (a keychain behind
// them blocks the caller); read(), write() and erase() never block and answer on the main thread.
// Their defaults answer from the getters and setters, which suits a store that does not block.
class OpenSubtitlesStoring {
public:
    virtual ~OpenSubtitlesStoring() = default;
    virtual std::optional<QString> username() const = 0;
    virtual void setUsername(const std::optional<QString> &value) = 0;
    virtual std::optional<QString> password() const = 0;
    virtual void setPassword(const std::optional<QString> &value) = 0;
    virtual std::optional<QString> token() const = 0;
    virtual void setToken(const std::optional<QString> &value) = 0;
    // Forgets the stored login, the token first; true when nothing of it is left.
    virtual bool removeAll() {
        setToken(std::nullopt);
        setPassword(std::nullopt);
        setUsername(std::nullopt);
        return true;
    }

    // The entry; fails when the store cannot be read (never taken for an absent entry).
    virtual platform::Publisher<std::optional<QString>> read(OpenSubtitlesKeychainKey key) const;
    // Stores the entry; fails when the store does not take it.
    virtual platform::Publisher<platform::Void> write(OpenSubtitlesKeychainKey key,
                                                      const std::optional<QString> &value);
    // removeAll(); fails when part of the login is left.
    virtual platform::Publisher<platform::Void> erase();
};

// The login in the keychain: each item holds the JSON of its optional text ("null" when absent).
// Every read and write goes to the keychain; making the store writes nothing. The getters read a
// keychain that cannot be read, or an item that is not such JSON, as absent (printed); read() fails
// on the first. A refused write is dropped by the setters and fails write().
class OpenSubtitlesStore : public OpenSubtitlesStoring {
public:
    using Entry = platform::SecureStorage<OpenSubtitlesKeychainKey, QString>;

    OpenSubtitlesStore();

    std::optional<QString> username() const override { return m_username.wrappedValue(); }
    void setUsername(const std::optional<QString> &value) override { m_username.setWrappedValue(value); }
    std::optional<QString> password() const override { return m_password.wrappedValue(); }
    void setPassword(const std::optional<QString> &value) override { m_password.setWrappedValue(value); }
    std::optional<QString> token() const override { return m_token.wrappedValue(); }
    void setToken(const std::optional<QString> &value) override { m_token.setWrappedValue(value); }
    // Deletes the three items; false when the keychain kept one.
    bool removeAll() override;

    platform::Publisher<std::optional<QString>> read(OpenSubtitlesKeychainKey key) const override {
        return entry(key).read();
    }
    platform::Publisher<platform::Void> write(OpenSubtitlesKeychainKey key,
                                              const std::optional<QString> &value) override {
        return entry(key).write(value);
    }
    // Deletes the token, then the password, then the user name; stops at the first the keychain keeps.
    platform::Publisher<platform::Void> erase() override;

    // Two-way bindings for the account screen.
    Entry::Binding usernameBinding() const { return m_username.projectedValue(); }
    Entry::Binding passwordBinding() const { return m_password.projectedValue(); }
    Entry::Binding tokenBinding() const { return m_token.projectedValue(); }

private:
    const Entry &entry(OpenSubtitlesKeychainKey key) const;

    Entry m_username;
    Entry m_password;
    Entry m_token;
};

// Logs in to OpenSubtitles, taking a credential the caller leaves out from the store, and keeps the
// credentials and the new token once the service accepted them.
class OpenSubtitlesService {
public:
    enum class OSError {
        missingLoginCredentials,
    };

    OpenSubtitlesService(std::unique_ptr<OpenSubtitlesAPIServicing> api, std::unique_ptr<OpenSubtitlesStoring> storage);
    ~OpenSubtitlesService();
    OpenSubtitlesService(const OpenSubtitlesService &) = delete;
    OpenSubtitlesService &operator=(const OpenSubtitlesService &) = delete;

    OpenSubtitlesAPIServicing &api() { return *m_api; }
    void setApi(std::unique_ptr<OpenSubtitlesAPIServicing> api) { m_api = std::move(api); }
    OpenSubtitlesStoring &storage() { return *m_storage; }

    // Fails with missingLoginCredentials, sending nothing, when a name or password is neither given
    // nor stored (a store that cannot be read fails with its error). A refused login fails and stores
    // nothing; an accepted one stores the name and password used and, when the answer has one, the
    // token, before the caller gets the answer. The store is read and written without blocking; a
    // write it refuses is dropped, with the ones after it.
    platform::Publisher<OSLoginResult> login(const std::optional<QString> &name, const std::optional<QString> &pass);

private:
    std::unique_ptr<OpenSubtitlesAPIServicing> m_api;
    std::unique_ptr<OpenSubtitlesStoring> m_storage;
    // Answers hold the service weakly through this: once it is gone they store nothing.
    std::shared_ptr<OpenSubtitlesService *> m_self;
};

QString errorDescription(OpenSubtitlesService::OSError error);

} // namespace tavio
