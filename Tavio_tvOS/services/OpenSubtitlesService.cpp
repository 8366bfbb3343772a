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
    for (const auto key :
         {OpenSubtitlesKeychainKey::username, OpenSubtitlesKeychainKey::password, OpenSubtitlesKeychainKey::token}) {
        if (rawValue(key) == raw)
            return key;
    }
    return std::nullopt;
}

QString keychainService(OpenSubtitlesKeychainKey) {
    return QStringLiteral("com.tavio.opensubtitles");
}

OpenSubtitlesStore::OpenSubtitlesStore()
    : m_username(std::nullopt, OpenSubtitlesKeychainKey::username),
      m_password(std::nullopt, OpenSubtitlesKeychainKey::password),
      m_token(std::nullopt, OpenSubtitlesKeychainKey::token) {}

QString errorDescription(OpenSubtitlesService::OSError) {
    return QStringLiteral("We dont have your credentials to login.");
}

bool OpenSubtitlesStore::removeAll() {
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
    const std::optional<QString> username = name ? name : m_storage->username();
    if (!username)
        return platform::Fail<OSLoginResult>(OSError::missingLoginCredentials);
    const std::optional<QString> password = pass ? pass : m_storage->password();
    if (!password)
        return platform::Fail<OSLoginResult>(OSError::missingLoginCredentials);
    const std::weak_ptr<OpenSubtitlesService *> weak = m_self;
    const QString user = *username;
    const QString secret = *password;
    return m_api->login(user, secret).handleEvents({}, [weak, user, secret](const OSLoginResult &result) {
        const auto self = weak.lock();
        if (!self)
            return;
        OpenSubtitlesStoring &storage = *(*self)->m_storage;
        storage.setUsername(user);
        storage.setPassword(secret);
        if (result.token)
            storage.setToken(result.token);
    });
}

} // namespace tavio
