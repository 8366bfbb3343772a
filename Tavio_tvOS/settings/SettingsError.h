#pragma once

#include <QString>

namespace tavio {

// What the settings screens themselves can fail at.
struct SettingsError {
    enum class Kind {
        accountNotRemoved, // the keychain kept part of a stored account
    };
    Kind kind = Kind::accountNotRemoved;

    QString description() const;
    bool operator==(const SettingsError &) const = default;
};

} // namespace tavio
