#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavio {

// The provisioning profile a build was signed with: a property list inside a signed envelope,
// shipped as "embedded.mobileprovision" beside the executable (or at $TAVIO_PROVISIONING_PROFILE).
struct MobileProvision {
    struct Entitlements {
        enum class Environment { development, production, disabled };

        QStringList keychainAccessGroups;                   // "keychain-access-groups"
        bool getTaskAllow = false;                          // "get-task-allow"
        Environment apsEnvironment = Environment::disabled; // "aps-environment"
        QString identifier;                                 // "com.apple.developer.team-identifier"
    };

    QString name;                       // "Name"
    QString appIDName;                  // "AppIDName"
    QStringList platform;               // "Platform"
    std::optional<bool> isXcodeManaged; // "IsXcodeManaged"
    QDateTime creationDate;             // "CreationDate"
    QDateTime expirationDate;           // "ExpirationDate"
    Entitlements entitlements;          // "Entitlements"

    // The running build's profile; none without one. Never says why it failed.
    static std::optional<MobileProvision> read();
    // The profile in the file at `path`; none when it cannot be read or decoded.
    static std::optional<MobileProvision> read(const QString &path);
    // The profile in a file's bytes; none when they hold no decodable one.
    static std::optional<MobileProvision> fromData(const QByteArray &bytes);
    // Where read() looks.
    static QString path();
};

} // namespace tavio
