#pragma once

#include "WSKit/WebshareKeychainKey.h"
#include "platform/Publisher.h"

#include <QString>

#include <functional>
#include <optional>

namespace WSKit {

// Where the Webshare login is kept between runs. Each entry reads as absent when nothing is
// stored; a setter returns whether the value was stored.
//
// The getters and setters answer at once (a keychain behind them blocks the caller); read() and
// write() never block and answer on the main thread, and are what the facade uses. Their defaults
// answer from the getters and setters, which suits a store that does not block.
class WebshareStoring {
public:
    virtual ~WebshareStoring() = default;

    virtual std::optional<QString> username() const = 0;
    virtual bool setUsername(const std::optional<QString> &value) = 0;
    virtual std::optional<QString> password() const = 0;
    virtual bool setPassword(const std::optional<QString> &value) = 0;
    virtual std::optional<QString> token() const = 0;
    virtual bool setToken(const std::optional<QString> &value) = 0;
    virtual std::optional<QString> passHash() const = 0;
    virtual bool setPassHash(const std::optional<QString> &value) = 0;

    // In place: one read, the caller's change, one write of the result; returns whether it was stored.
    using Change = std::function<void(std::optional<QString> &)>;
    virtual bool modifyUsername(const Change &change) = 0;
    virtual bool modifyPassword(const Change &change) = 0;
    virtual bool modifyToken(const Change &change) = 0;
    virtual bool modifyPassHash(const Change &change) = 0;

    // The entry; fails when the store cannot be read (never taken for an absent entry).
    virtual platform::Publisher<std::optional<QString>> read(WebshareKeychainKey key) const;
    // Stores the entry (absent included); fails when the store does not take it.
    virtual platform::Publisher<platform::Void> write(WebshareKeychainKey key, const std::optional<QString> &value);
};

} // namespace WSKit
