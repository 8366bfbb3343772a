#pragma once

#include <QString>

#include <optional>

namespace WSKit {

// The keychain service that holds the Webshare login.
inline constexpr char kWebshareKeychainService[] = "com.tavio.webshare";

// The entries of the Webshare login; the raw value is the keychain account name.
enum class WebshareKeychainKey { username, password, token, passHash };

QString rawValue(WebshareKeychainKey key);
// Every entry lives under kWebshareKeychainService, so its platform::SecureStorage can leave the
// service out.
inline QString keychainService(WebshareKeychainKey) {
    return QString::fromLatin1(kWebshareKeychainService);
}
// Exactly the four raw values, case-sensitive; nullopt for any other text.
std::optional<WebshareKeychainKey> webshareKeychainKey(const QString &rawValue);

} // namespace WSKit
