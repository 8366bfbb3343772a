#pragma once

#include "platform/Error.h"
#include "platform/Publisher.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace platform {

// A keychain failure. Missing, locked or unreachable keychains are errors, never a fallback to
// clear text.
struct KeychainError {
    enum class Kind {
        NoKeychain,   // no secret service to talk to (no D-Bus session, no keyring daemon)
        AccessDenied, // the keychain refused, e.g. the viewer declined to unlock it
        TimedOut,     // the keychain did not answer in time
        Other,        // anything else the keychain reported
    };
    Kind kind = Kind::Other;
    // The keychain's own explanation; never holds secret data.
    QString message;

    QString description() const;
    bool operator==(const KeychainError &) const = default;
};

// Generic-password items of the platform keychain (the Secret Service on Linux, through
// qtkeychain), addressed by service name ("com.tavio.webshare") and account ("token").
//
// The work runs on one dedicated keychain thread with its own event loop; no call waits longer than
// timeout(), after which it fails with KeychainError::Kind::TimedOut (a locked or stuck keyring).
// A QCoreApplication must exist.
//
// The publishers never block: the answer, or the time-out, arrives on the main thread. The screens
// and services use them, so the GUI thread never waits on the keychain. The synchronous calls block
// their caller until the answer comes (at most timeout()); they are for worker threads and tests.
//
// Known limit: a keyring that exists but is locked can make a read report "no item", which cannot
// be told apart from an item never written. Writes to a locked keyring do fail.
class Keychain {
public:
    // The item's data; nullopt when there is no such item.
    static Publisher<std::optional<QByteArray>> read(const QString &service, const QString &account);
    // Stores `data` as the item, replacing any item there.
    static Publisher<Void> write(const QString &service, const QString &account, const QByteArray &data);
    // Deletes the item; deleting an item that does not exist succeeds.
    static Publisher<Void> erase(const QString &service, const QString &account);

    // The same, waiting for the answer.
    static Result<std::optional<QByteArray>> readData(const QString &service, const QString &account);
    static std::optional<Error> writeData(const QString &service, const QString &account, const QByteArray &data);
    static std::optional<Error> remove(const QString &service, const QString &account);

    static std::chrono::milliseconds timeout();
    static void setTimeoutForTesting(std::chrono::milliseconds timeout);
};

} // namespace platform
