#pragma once

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace platform {

// The address of the session's bus as the session set it up: DBUS_SESSION_BUS_ADDRESS, else the bus
// socket in XDG_RUNTIME_DIR; empty when there is none, or when it was left out (see
// leaveOutSilentSessionBus()). libdbus starts a bus of its own ("autolaunch") when none is set up,
// forking from a process full of threads: only a bus already there is used.
QString sessionBusAddress();

// What a bus did when it was probed.
enum class BusAnswer {
    answered, // it took the connection and answered in time
    refused,  // nothing takes a connection there, or it closed it at once
    silent,   // it took the connection but did not answer in time (a stopped or hung bus daemon)
    unprobed, // an address of a kind not probed here (only unix: ones are)
};

// How long a bus is given to answer a probe. A bus daemon answers in milliseconds.
inline constexpr std::chrono::milliseconds kBusAnswerWait{2000};

// Connects to the bus at `address` (one or more addresses separated by ';', tried in order as
// libdbus does), authenticates and says hello, all within `bound`. The caller waits up to `bound`:
// never call it on the GUI thread. A bus that takes connections but never answers holds whoever
// connects to it through libdbus or GDBus (QtDBus's own thread among them), so an address goes to
// them only once it answered here.
BusAnswer probeBus(const QString &address, std::chrono::milliseconds bound = kBusAnswerWait);

// For main(), before the application object and any thread: when the session's bus takes connections
// but does not answer, it is left out for the whole process, as if the session had none (Qt's
// accessibility bridge, the keychain's library and every child would otherwise hang on it): the
// environment then names a bus that every D-Bus library refuses at once, and none is started in its
// place. Returns the address left out; empty when the bus is kept (it answered, or there is none).
QString leaveOutSilentSessionBus();

// The environment variable that names the desktop's own session bus when the app runs on another one
// (a throw-away keyring's, as scripts/run.sh starts where the desktop has no keyring).
inline constexpr char kDesktopBusVariable[] = "TAVIO_DESKTOP_BUS_ADDRESS";

// The desktop's session bus, where its own services are (its screen saver): the address in
// kDesktopBusVariable where set, else the app's session bus. Probed and connected on a worker, so the
// caller never waits; `done` runs on the main thread with the connection, or nullopt when there is
// none or it does not answer in time. Each call probes again.
void desktopBus(std::function<void(std::optional<QDBusConnection>)> done);

} // namespace platform
