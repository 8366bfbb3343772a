#include "Tavio_tvOS/core/ViewerMessage.h"

#include "Tavio_tvOS/core/CommonErrors.h"
#include "Tavio_tvOS/core/Localization.h"
#include "WSKit/WebshareService.h"
#include "platform/Keychain.h"

namespace tavio {

namespace {

// The answers of a service that refused the name or the password: Webshare gives no salt for a name
// it does not know and no token for a wrong password; OpenSubtitles answers 401.
bool isRefusedLogin(const platform::Error &error) {
    using WSServiceError = WSKit::WSAPIService::WSServiceError;
    if (const auto *webshare = error.as<WSServiceError>())
        return *webshare == WSServiceError::didNotReceivedLoginToken ||
               *webshare == WSServiceError::didNotreceivedSaltInformation;
    const auto *common = error.as<CommonErrors>();
    return common && common->kind == CommonErrors::Kind::notLoggedIn;
}

} // namespace

QString viewerMessage(const platform::Error &error) {
    if (const auto *keychain = error.as<platform::KeychainError>()) {
        using Kind = platform::KeychainError::Kind;
        switch (keychain->kind) {
        case Kind::NoKeychain:
            return localized(Resource::Text::keyring_not_running);
        case Kind::AccessDenied: // its window closed, or not answered in time
        case Kind::Unanswered:
            return localized(Resource::Text::keyring_locked);
        case Kind::TimedOut:
        case Kind::Other:
            break;
        }
        return localized(Resource::Text::keyring_not_answering);
    }
    if (const auto *webshare = error.as<WSKit::WebshareService::WSError>();
        webshare && *webshare == WSKit::WebshareService::WSError::loginExpired)
        return localized(Resource::Text::login_expired);
    return error.description();
}

QString loginFailureMessage(const platform::Error &error) {
    return isRefusedLogin(error) ? localized(Resource::Text::bad_credentials) : viewerMessage(error);
}

} // namespace tavio
