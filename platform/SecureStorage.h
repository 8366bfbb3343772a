#pragma once

#include "platform/Publisher.h"

#include <QJsonValue>
#include <QString>

#include <concepts>
#include <functional>
#include <optional>
#include <utility>

namespace platform {

// How a value is written as JSON in its keychain item. Text is what the stores keep.
template <class Value> struct SecureCoding;
template <> struct SecureCoding<QString> {
    static QJsonValue encode(const QString &value) { return value; }
    static std::optional<QString> decode(const QJsonValue &json) {
        return json.isString() ? std::optional<QString>(json.toString()) : std::nullopt;
    }
};

// The keychain items of one service, one item per account, each holding the UTF-8 JSON of an
// optional value ("null" when absent).
class SecureStore {
public:
    explicit SecureStore(QString service) : m_service(std::move(service)) {}
    QString service() const { return m_service; }

    // The item's JSON value; Null when there is no item, when it holds "null", and when it is not one
    // JSON value (printed as "[KeychainStore] Error: ..."). A keychain that cannot be read is printed
    // the same way and gives nullopt, so a broken keychain never ends the program and is never taken
    // for an absent value by a caller that writes back.
    std::optional<QJsonValue> read(const QString &account) const;
    // Replaces the item with `json`; false (printed, without the value) when the keychain refuses.
    bool write(const QString &account, const QJsonValue &json) const;
    // Deletes the item (an item that is not there counts as deleted); false, printed, when the
    // keychain refuses.
    bool remove(const QString &account) const;

    // The same without blocking, the answer on the main thread (see Keychain). A keychain that cannot
    // be read, or refuses a write, fails with its error (printed as above); an item that is not one
    // JSON value is printed and reads as Null.
    Publisher<QJsonValue> readLater(const QString &account) const;
    Publisher<Void> writeLater(const QString &account, const QJsonValue &json) const;
    Publisher<Void> removeLater(const QString &account) const;

    // Prints the read failure line; for values that are JSON but not of the stored type.
    static void reportUndecodable();

private:
    QString m_service;
};

// One keychain entry as a property: every read and write goes to the keychain, nothing is cached.
// The synchronous members block their caller (at most Keychain::timeout()); the GUI thread uses the
// publishers instead (read(), write(), erase()).
// `Key` is an enumeration with a free `rawValue(Key)` giving the account name:
//
//     platform::SecureStorage<OpenSubtitlesKeychainKey, QString> token{
//         std::nullopt, OpenSubtitlesKeychainKey::token, QStringLiteral("com.tavio.opensubtitles")};
//
// A key enumeration bound to one service may also give a free `keychainService(Key)`, found by
// argument-dependent lookup; its entries can then leave the service out (the Webshare keys do).
template <class Key, class Value> class SecureStorage {
public:
    // The initial value is discarded: construction neither reads nor writes the keychain, so an item
    // stored earlier is what the first read returns.
    SecureStorage(const std::optional<Value> &wrappedValue, Key key, const QString &service)
        : m_key(key), m_store(service) {
        Q_UNUSED(wrappedValue)
    }
    // An entry under the service its key enumeration names.
    SecureStorage(const std::optional<Value> &wrappedValue, Key key) requires requires(Key k) {
        { keychainService(k) } -> std::convertible_to<QString>;
    } : SecureStorage(wrappedValue, key, keychainService(key)) {
    }

    Key key() const { return m_key; }
    const SecureStore &store() const { return m_store; }

    // Absent when no value is stored, when the item holds "null", and when it cannot be read.
    std::optional<Value> wrappedValue() const {
        const std::optional<QJsonValue> json = m_store.read(rawValue(m_key));
        return json ? decoded(*json) : std::nullopt;
    }
    // Writes the value; absent is written as "null", the item is never deleted. Returns whether the
    // keychain took it.
    bool setWrappedValue(const std::optional<Value> &value) const {
        return m_store.write(rawValue(m_key), value ? SecureCoding<Value>::encode(*value) : QJsonValue());
    }
    // Deletes the item, so nothing of the entry is left; returns whether the keychain did.
    bool remove() const { return m_store.remove(rawValue(m_key)); }

    // The value without blocking; fails with the keychain's error when it cannot be read, so a stuck
    // keyring is never taken for an absent value. An item of another type is printed and absent.
    Publisher<std::optional<Value>> read() const {
        return m_store.readLater(rawValue(m_key)).map([](const QJsonValue &json) { return decoded(json); });
    }
    // Writes the value without blocking (absent as "null"); fails with the keychain's error.
    Publisher<Void> write(const std::optional<Value> &value) const {
        return m_store.writeLater(rawValue(m_key), value ? SecureCoding<Value>::encode(*value) : QJsonValue());
    }
    // Deletes the item without blocking; fails with the keychain's error.
    Publisher<Void> erase() const { return m_store.removeLater(rawValue(m_key)); }
    // One read, the caller's change in place, one write. A keychain that cannot be read gets
    // neither the change nor a write, and the answer is false: what it holds may be a value the
    // change would have kept. A damaged item reads as absent, as everywhere, and is written over.
    template <class F> bool modify(F change) const {
        const std::optional<QJsonValue> json = m_store.read(rawValue(m_key));
        if (!json)
            return false;
        std::optional<Value> value = decoded(*json);
        change(value);
        return setWrappedValue(value);
    }

    // A two-way binding for screens: each call of get or set goes to the keychain.
    struct Binding {
        std::function<std::optional<Value>()> get;
        std::function<bool(const std::optional<Value> &)> set;
    };
    Binding projectedValue() const {
        const SecureStorage self = *this;
        return {[self] { return self.wrappedValue(); },
                [self](const std::optional<Value> &value) { return self.setWrappedValue(value); }};
    }

private:
    // The stored JSON as a value: absent for "null", and for a value of another type (printed).
    static std::optional<Value> decoded(const QJsonValue &json) {
        if (json.isNull())
            return std::nullopt;
        std::optional<Value> value = SecureCoding<Value>::decode(json);
        if (!value)
            SecureStore::reportUndecodable();
        return value;
    }

    Key m_key;
    SecureStore m_store;
};

} // namespace platform
