#pragma once

#include <QString>

#include <optional>

namespace WSKit {

// Where the Webshare login is kept between runs. Each entry reads as absent when nothing is
// stored; a setter returns whether the value was stored.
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
};

} // namespace WSKit
