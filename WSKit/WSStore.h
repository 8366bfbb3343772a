#pragma once

#include "WSKit/WebshareKeychainKey.h"
#include "WSKit/WebshareStoring.h"
#include "platform/SecureStorage.h"

namespace WSKit {

// The Webshare login in the keychain: one item per entry under "com.tavio.webshare", each holding
// the JSON of an optional text. Keeps nothing in memory; writing absent leaves an item with "null".
// read() and write() go to the keychain without blocking; a keychain that does not answer in time
// fails them.
class WSStore : public WebshareStoring {
public:
    using Entry = platform::SecureStorage<WebshareKeychainKey, QString>;

    // Reads and writes nothing: entries of earlier runs stay as they are.
    WSStore() = default;

    std::optional<QString> username() const override { return m_username.wrappedValue(); }
    bool setUsername(const std::optional<QString> &value) override { return m_username.setWrappedValue(value); }
    std::optional<QString> password() const override { return m_password.wrappedValue(); }
    bool setPassword(const std::optional<QString> &value) override { return m_password.setWrappedValue(value); }
    std::optional<QString> token() const override { return m_token.wrappedValue(); }
    bool setToken(const std::optional<QString> &value) override { return m_token.setWrappedValue(value); }
    std::optional<QString> passHash() const override { return m_passHash.wrappedValue(); }
    bool setPassHash(const std::optional<QString> &value) override { return m_passHash.setWrappedValue(value); }

    bool modifyUsername(const Change &change) override { return m_username.modify(change); }
    bool modifyPassword(const Change &change) override { return m_password.modify(change); }
    bool modifyToken(const Change &change) override { return m_token.modify(change); }
    bool modifyPassHash(const Change &change) override { return m_passHash.modify(change); }

    // Two-way bindings for screens, each get and set going to the keychain item of its entry.
    Entry::Binding usernameBinding() const { return m_username.projectedValue(); }
    Entry::Binding passwordBinding() const { return m_password.projectedValue(); }
    Entry::Binding tokenBinding() const { return m_token.projectedValue(); }
    Entry::Binding passHashBinding() const { return m_passHash.projectedValue(); }

    platform::Publisher<std::optional<QString>> read(WebshareKeychainKey key) const override {
        return entry(key).read();
    }
    platform::Publisher<platform::Void> write(WebshareKeychainKey key, const std::optional<QString> &value) override {
        return entry(key).write(value);
    }

private:
    Entry m_username{std::nullopt, WebshareKeychainKey::username};
    Entry m_password{std::nullopt, WebshareKeychainKey::password};
    Entry m_token{std::nullopt, WebshareKeychainKey::token};
    Entry m_passHash{std::nullopt, WebshareKeychainKey::passHash};

    const Entry &entry(WebshareKeychainKey key) const {
        switch (key) {
        case WebshareKeychainKey::username:
            return m_username;
        case WebshareKeychainKey::password:
            return m_password;
        case WebshareKeychainKey::token:
            return m_token;
        case WebshareKeychainKey::passHash:
            break;
        }
        return m_passHash;
    }
};

} // namespace WSKit
