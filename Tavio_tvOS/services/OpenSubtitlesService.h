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

// Where the OpenSubtitles login is kept.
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
};

// The login in the keychain: each item holds the JSON of its optional text ("null" when absent).
// Every read and write goes to the keychain; making the store writes nothing. A keychain that
// cannot be read, or an item that is not such JSON, is printed and read as absent; a refused write
// is dropped.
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

    // Two-way bindings for the account screen.
    Entry::Binding usernameBinding() const { return m_username.projectedValue(); }
    Entry::Binding passwordBinding() const { return m_password.projectedValue(); }
    Entry::Binding tokenBinding() const { return m_token.projectedValue(); }

private:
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

    // Fails at once with missingLoginCredentials, sending nothing, when a name or password is neither
    // given nor stored. A refused login fails and stores nothing; an accepted one stores the name and
    // password used and, when the answer has one, the token, before the caller gets the answer.
    platform::Publisher<OSLoginResult> login(const std::optional<QString> &name, const std::optional<QString> &pass);

private:
    std::unique_ptr<OpenSubtitlesAPIServicing> m_api;
    std::unique_ptr<OpenSubtitlesStoring> m_storage;
    // Answers hold the service weakly through this: once it is gone they store nothing.
    std::shared_ptr<OpenSubtitlesService *> m_self;
};

QString errorDescription(OpenSubtitlesService::OSError error);

} // namespace tavio
