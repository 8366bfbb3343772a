#pragma once

#include "platform/Keychain.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace platform {

// What an operation of the keychain needs of the keyring before the keychain library can run it without
// asking the viewer.
enum class KeyringNeed {
    item,           // a read or a delete: the keyring of an item of that service and account unlocked
    defaultKeyring, // a write: a default keyring to keep the item in, unlocked
};

// Makes the keyring ready for one operation, asking the viewer through the keyring's own window where
// it is locked (gnome-keyring's "Authentication required"), or, for a write, where there is no default
// keyring ("Choose password for new keyring"). The keychain library would show the same window
// itself, but its job then only stops answering, as a hung keyring does, and a read whose window was
// closed reports "no such item". Here the window is asked for only once the Secret Service has
// answered whether it is needed, so a keyring that asks is told from one that does not answer.
//
// Runs on the keychain thread: the answers come through its GLib main context. `askViewer` is called
// there just before the window is asked for, and gives false when the caller no longer waits (nothing
// is asked then). `ready` runs there once: nullopt when the operation may run (also when the Secret
// Service could not be asked: the operation then reports what it meets); AccessDenied when the keyring
// stayed locked (the viewer closed its window, or it could not be shown); Unanswered when the window
// was not answered within `viewerWait` (it stays up: gnome-keyring cannot take it down).
// An operation that needs the window while it is up waits for that answer instead of asking again.
void prepareKeyring(KeyringNeed need, const QString &service, const QString &account,
                    std::chrono::milliseconds viewerWait, std::function<bool()> askViewer,
                    std::function<void(std::optional<KeychainError>)> ready);

} // namespace platform
