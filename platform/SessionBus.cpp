#include "platform/SessionBus.h"

#include <QFileInfo>

namespace platform {

QString sessionBusAddress() {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (runtime.isEmpty() || !QFileInfo::exists(socket))
        return {};
    // An address escapes every byte but a few.
    return QStringLiteral("unix:path=") + QString::fromLatin1(socket.toUtf8().toPercentEncoding("/\\*", "~"));
}

std::optional<QDBusConnection> sessionBus() {
    if (sessionBusAddress().isEmpty())
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

std::optional<QDBusConnection> desktopBus() {
    const QString address = qEnvironmentVariable(kDesktopBusVariable);
    if (address.isEmpty())
        return sessionBus();
    // One connection per address, kept while it answers.
    const QString name = QStringLiteral("tavio-desktop-bus ") + address;
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return std::nullopt;
    }
    return bus;
}

} // namespace platform
