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
        Unanswered,   // the keyring asked the viewer in its own window, and had no answer in time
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
// The work runs on one dedicated keychain thread with its own event loop. A keyring that does not
// answer within timeout() fails the call with KeychainError::Kind::TimedOut (a stopped or hung keyring).
// A keyring that is locked asks the viewer for its password in its own window, and one without a
// default keyring asks for a password for a new one at a write (see KeyringUnlock.h): the call then
// waits for the viewer's answer, at most viewerWait() more, and fails with AccessDenied when the keyring
// stayed locked (the window closed), or Unanswered when the window was not answered in time; the
// operation itself runs only once the keyring is unlocked, and never after its caller gave up. A read
// of an item no keyring holds asks nothing. A QCoreApplication must exist.
//
// The publishers never block: the answer, or the time-out, arrives on the main thread. The screens
// and services use them, so the GUI thread never waits on the keychain. The synchronous calls block
// their caller until the answer comes (as long as the publishers wait); they are for worker threads
// and tests.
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
    // How long the keyring's window is given for the viewer's answer.
    static std::chrono::milliseconds viewerWait();
    static void setViewerWaitForTesting(std::chrono::milliseconds wait);
};

} // namespace platform
