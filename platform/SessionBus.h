#pragma once

#include <QDBusConnection>
#include <QString>

#include <optional>

namespace platform {

// The address of the session's bus as the session set it up: DBUS_SESSION_BUS_ADDRESS, else the bus
// socket in XDG_RUNTIME_DIR; empty when there is none. libdbus starts a bus of its own ("autolaunch")
// when none is set up, forking from a process full of threads: only a bus already there is used.
QString sessionBusAddress();

// The app's session bus, connected; nullopt when the session has none or it does not answer.
std::optional<QDBusConnection> sessionBus();

// The environment variable that names the desktop's own session bus when the app runs on another one
// (a throw-away keyring's, as scripts/run.sh starts where the desktop has no keyring).
inline constexpr char kDesktopBusVariable[] = "TAVIO_DESKTOP_BUS_ADDRESS";

// The desktop's session bus, where its own services are (its screen saver): the address in
// kDesktopBusVariable where set, else the app's session bus. nullopt when it does not answer; a later
// call connects again.
std::optional<QDBusConnection> desktopBus();

} // namespace platform
