#pragma once

#include "platform/BusProbe.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace platform {

// The address of the session's bus as the session set it up: DBUS_SESSION_BUS_ADDRESS, else the bus
// socket in XDG_RUNTIME_DIR; empty when there is none, or when it was left out (see
// leaveOutUnusableSessionBus()).
QString sessionBusAddress();

// For main(), before the application object and any thread. A session bus that takes connections but
// gives no usable answer is left out for the whole process, as if the session had none (Qt's
// accessibility bridge, the keychain's library and every child would otherwise hang on it); where no
// session bus is set up at all, none is started (libdbus and GDBus would start one of their own,
// "autolaunch", forking from a process full of threads). Either way the environment then names a bus
// that every D-Bus library refuses at once. Returns the address left out; empty when the bus is kept
// (it answered, or was refused, or is of a kind not probed) or there is none.
QString leaveOutUnusableSessionBus();

// The environment variable that names the desktop's own session bus when the app runs on another one
// (a throw-away keyring's, as scripts/run.sh starts where the desktop has no keyring).
inline constexpr char kDesktopBusVariable[] = "TAVIO_DESKTOP_BUS_ADDRESS";

// The desktop's session bus, where its own services are (its screen saver): the address in
// kDesktopBusVariable where set, else the app's session bus. Probed and connected on a thread of its
// own, so the caller never waits, and nothing else does either, the quit included: `done` runs on the
// main thread with the connection, or nullopt when there is none or it does not answer in time; it
// never runs once the application object is gone. Each call probes again.
void desktopBus(std::function<void(std::optional<QDBusConnection>)> done);

// Runs `ask` with a connection of its own to the bus at `address` (`ask` checks that it is connected),
// on a thread of its own, and waits for its answer at most `bound`: nullopt when the connect or `ask`
// took longer (they are left to finish by themselves, waited for by nothing). The bus should have
// answered probeBus() first.
std::optional<bool> askBus(const QString &address, std::function<bool(QDBusConnection &)> ask,
                           std::chrono::milliseconds bound);

// Whether a probe or a connection made by desktopBus() or askBus() is still running: a bus that hangs
// after it answered the probe can hold QtDBus's own thread in a connect for good, and the process's
// usual teardown (QtDBus's among it) would then wait for it without end.
bool busWorkRunning();

} // namespace platform
