/*
 * Gives the default read() and write() for a store whose getters and setters answer at once: each
 * key is mapped to its own getter or setter. Both wrap the call in Deferred, so the store is
 * touched only when subscribed, once per subscription.
 */
#include "WSKit/WebshareStoring.h"

namespace WSKit {

platform::Publisher<std::optional<QString>> WebshareStoring::read(WebshareKeychainKey key) const {
    return platform::Deferred([this, key] {
        switch (key) {
        case WebshareKeychainKey::username:
            return platform::Just(username());
        case WebshareKeychainKey::password:
            return platform::Just(password());
        case WebshareKeychainKey::token:
            return platform::Just(token());
        case WebshareKeychainKey::passHash:
            // passHash leaves the switch and is read by the return below, as is any value outside
            // the four keys.
            break;
        }
        return platform::Just(passHash());
    });
}

platform::Publisher<platform::Void> WebshareStoring::write(WebshareKeychainKey key,
                                                           const std::optional<QString> &value) {
    return platform::Deferred([this, key, value] {
        // Starts false, so a key that matches no case fails as not stored.
        bool stored = false;
        switch (key) {
        case WebshareKeychainKey::username:
            stored = setUsername(value);
            break;
        case WebshareKeychainKey::password:
            stored = setPassword(value);
            break;
        case WebshareKeychainKey::token:
            stored = setToken(value);
            break;
        case WebshareKeychainKey::passHash:
            stored = setPassHash(value);
            break;
        }
        // A setter that returns false becomes a failure, so the caller never takes a refused write
        // for success.
        return stored ? platform::Just(platform::Void())
                      : platform::Fail<platform::Void>(platform::GenericError{QStringLiteral("Not stored")});
    });
}

} // namespace WSKit
