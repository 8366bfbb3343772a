#include "WSKit/WebshareService.h"

#include "WSKit/PasswordHash.h"
#include "WSKit/WSStore.h"
#include "platform/Device.h"

namespace WSKit {

using platform::Fail;
using platform::Publisher;
using WSError = WebshareService::WSError;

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
    }
    return {};
}

WebshareService::WebshareService() : WebshareService(std::make_unique<WSAPIService>(), std::make_unique<WSStore>()) {}

WebshareService::WebshareService(std::unique_ptr<WSAPIService> api, std::unique_ptr<WebshareStoring> storage)
    : m_api(std::move(api)), m_storage(std::move(storage)), m_self(std::make_shared<WebshareService *>(this)) {}

WebshareService::~WebshareService() = default;

std::optional<WSTokenData> WebshareService::tokenData() const {
    const std::optional<QString> name = m_storage->username();
    if (!name)
        return std::nullopt;
    const std::optional<QString> hash = m_storage->passHash();
    if (!hash)
        return std::nullopt;
    const std::optional<QString> token = m_storage->token();
    if (!token)
        return std::nullopt;
    return WSTokenData{*token, *hash, *name};
}

bool WebshareService::isLoggedIn() const {
    return tokenData().has_value();
}

Publisher<bool> WebshareService::connect(const std::optional<QString> &name, const std::optional<QString> &pass,
                                         bool isForceLogin) {
    if (tokenData() && !isForceLogin)
        return platform::Just(true);

    const std::optional<QString> loginName = name ? name : m_storage->username();
    if (!loginName)
        return Fail<bool>(WSError::missingLoginCredentials);
    const std::optional<QString> password = pass ? pass : m_storage->password();
    if (!password)
        return Fail<bool>(WSError::missingLoginCredentials);

    std::weak_ptr<WebshareService *> weak = m_self;
    return m_api->getSalt(*loginName).flatMap([weak, loginName, password](const WSSaltModel &salt) {
        const std::shared_ptr<WebshareService *> self = weak.lock();
        if (!self)
            return Fail<bool>(WSError::missingSaltOrFailedCreatingOfHash);
        return (*self)->loginWithSalt(salt, *loginName, *password);
    });
}

Publisher<bool> WebshareService::loginWithSalt(const WSSaltModel &saltModel, const QString &name, const QString &pass) {
    if (!saltModel.salt)
        return Fail<bool>(WSError::missingSaltOrFailedCreatingOfHash);
    const QString hash = hashPassword(pass, *saltModel.salt);

    // Only the hash leaves the device, never the password.
    const platform::Parameters params{{QStringLiteral("username_or_email"), name},
                                      {QStringLiteral("password"), hash},
                                      {QStringLiteral("keep_logged_in"), 1}};
    std::weak_ptr<WebshareService *> weak = m_self;
    return m_api->login(params).tryMap([weak, name, pass, hash](const WSLoginModel &answer) {
        if (const std::shared_ptr<WebshareService *> self = weak.lock()) {
            WebshareStoring &store = *(*self)->m_storage;
            store.setUsername(name);
            store.setPassword(pass);
            store.setPassHash(hash);
            // Without its token the login is lost: every later play would fail, so say so now.
            if (answer.token && !store.setToken(answer.token))
                throw platform::Error(WSError::loginTokenNotStored);
        }
        return true;
    });
}

Publisher<bool> WebshareService::connectWithExistingData() {
    const std::optional<QString> name = m_storage->username();
    if (!name)
        return Fail<bool>(WSError::missingLoginCredentials);
    const std::optional<QString> password = m_storage->password();
    if (!password)
        return Fail<bool>(WSError::missingLoginCredentials);
    return connect(name, password, false);
}

std::optional<std::pair<QString, QString>> WebshareService::tokenAndDevice() const {
    const std::optional<QString> token = m_storage->token();
    if (!token)
        return std::nullopt;
    const std::optional<QString> uuid = platform::Device::identifierForVendor();
    if (!uuid)
        return std::nullopt;
    return std::pair(*token, *uuid);
}

void WebshareService::clearStorage() {
    m_storage->setUsername(std::nullopt);
    m_storage->setPassword(std::nullopt);
    m_storage->setPassHash(std::nullopt);
    m_storage->setToken(std::nullopt);
}

Publisher<bool> WebshareService::logout() {
    const auto credentials = tokenAndDevice();
    if (!credentials)
        return Fail<bool>(WSError::unknownLoginToken);
    const auto &[token, uuid] = *credentials;

    // The viewer asked to leave: the login is forgotten whether or not the server confirms, or a
    // token the server no longer knows would keep them logged in for good.
    std::weak_ptr<WebshareService *> weak = m_self;
    const auto forget = [weak] {
        if (const std::shared_ptr<WebshareService *> self = weak.lock())
            (*self)->clearStorage();
    };
    return m_api->logout(uuid, token)
        .handleEvents(
            {}, [forget](const bool &) { forget(); },
            [forget](const platform::Completion &completion) {
                if (completion.error)
                    forget();
            });
}

Publisher<WSStreamModel> WebshareService::getStream(const QString &ident) const {
    const auto credentials = tokenAndDevice();
    if (!credentials)
        return Fail<WSStreamModel>(WSError::unknownLoginToken);
    return m_api->getStreamLink(ident, credentials->second, credentials->first);
}

Publisher<WSUserModel> WebshareService::getUserData() const {
    const auto credentials = tokenAndDevice();
    if (!credentials)
        return Fail<WSUserModel>(WSError::unknownLoginToken);
    return m_api->getUserData(credentials->second, credentials->first);
}

} // namespace WSKit
