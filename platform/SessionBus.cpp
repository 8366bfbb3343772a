#include "platform/SessionBus.h"

#include "platform/Logging.h"
#include "platform/Scheduler.h"

#include <QFileInfo>

namespace platform {

namespace {

// What the environment names once the session's bus is left out: no D-Bus library knows this kind of
// address, so each refuses it at once, and none looks for a bus elsewhere or starts one.
constexpr char kLeftOut[] = "disabled:";

// Only the address the caller found answering goes to QtDBus, on this worker.
std::optional<QDBusConnection> connectIfAnswering(const QString &address, bool named) {
    if (address.isEmpty())
        return std::nullopt;
    const BusAnswer answer = probeBus(address);
    if (answer == BusAnswer::unusable)
        qCWarning(lcPlatform).noquote() << "The desktop's bus at" << address << "gave no usable answer within"
                                        << kBusAnswerWait.count() << "ms";
    if (answer == BusAnswer::unusable || answer == BusAnswer::refused)
        return std::nullopt;
    if (!named) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.isConnected() ? std::optional(bus) : std::nullopt;
    }
    // One connection per address, kept while it answers.
    const QString name = QStringLiteral("tavio-desktop-bus ") + address;
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return std::nullopt;
    }
    return bus;
}

} // namespace

QString sessionBusAddress() {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address == QLatin1String(kLeftOut))
        return {};
    if (!address.isEmpty())
        return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (runtime.isEmpty() || !QFileInfo::exists(socket))
        return {};
    // An address escapes every byte but a few.
    return QStringLiteral("unix:path=") + QString::fromLatin1(socket.toUtf8().toPercentEncoding("/\\*", "~"));
}

QString leaveOutUnusableSessionBus() {
    const QString address = sessionBusAddress();
    if (!address.isEmpty() && probeBus(address) != BusAnswer::unusable)
        return {};
    qputenv("DBUS_SESSION_BUS_ADDRESS", kLeftOut);
    return address;
}

void desktopBus(std::function<void(std::optional<QDBusConnection>)> done) {
    const QString named = qEnvironmentVariable(kDesktopBusVariable);
    const QString address = named.isEmpty() ? sessionBusAddress() : named;
    globalScheduler().schedule([named, address, done = std::move(done)]() mutable {
        std::optional<QDBusConnection> bus = connectIfAnswering(address, !named.isEmpty());
        mainScheduler().schedule([bus = std::move(bus), done = std::move(done)] { done(bus); });
    });
}

} // namespace platform
