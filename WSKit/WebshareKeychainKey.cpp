/*
 * Maps each keychain entry to its account name and maps an account name back to its entry.
 */
#include "WSKit/WebshareKeychainKey.h"

#include <array>

namespace WSKit {

namespace {
// The reverse lookup walks only this list. A key added to the enum must be added here as well as
// to rawValue, or webshareKeychainKey never finds it.
constexpr std::array kKeys{WebshareKeychainKey::username, WebshareKeychainKey::password, WebshareKeychainKey::token,
                           WebshareKeychainKey::passHash};
}

QString rawValue(WebshareKeychainKey key) {
    switch (key) {
    case WebshareKeychainKey::username:
        return QStringLiteral("username");
    case WebshareKeychainKey::password:
        return QStringLiteral("password");
    case WebshareKeychainKey::token:
        return QStringLiteral("token");
    case WebshareKeychainKey::passHash:
        return QStringLiteral("passHash");
    }
    // Reached only for a value outside the enum.
    return {};
}

std::optional<WebshareKeychainKey> webshareKeychainKey(const QString &text) {
    // A linear search with an exact comparison: "token" gives WebshareKeychainKey::token, while
    // "Token" gives nullopt.
    for (const WebshareKeychainKey key : kKeys) {
        if (rawValue(key) == text)
            return key;
    }
    return std::nullopt;
}

} // namespace WSKit
