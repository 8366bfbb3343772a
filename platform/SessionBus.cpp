#include "platform/SessionBus.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>

#include <atomic>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// What the environment names once the session's bus is left out: no D-Bus library knows this kind of
// address, so each refuses it at once, and none looks for a bus elsewhere or starts one.
constexpr char kLeftOut[] = "disabled:";

// Probes and connections that run on threads of their own.
std::atomic<int> s_busWork{0};

// Runs `work` on a thread of its own, which nothing waits for, the quit included: a bus can hold a
// connect in libdbus without end. False (and `work` is dropped) when no thread could be started.
bool runDetached(std::function<void()> work) {
    ++s_busWork;
    try {
        std::thread([work = std::move(work)] {
            work();
            --s_busWork;
        }).detach();
        return true;
    } catch (const std::system_error &) {
        --s_busWork;
        return false;
    }
}

// Only the address the caller found answering goes to QtDBus.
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
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const QString named = qEnvironmentVariable(kDesktopBusVariable);
    const QString address = named.isEmpty() ? sessionBusAddress() : named;
    using Found = std::optional<QDBusConnection>;
    // The watcher goes with the application object: a connection found after it is delivered nowhere.
    auto *watcher = new QFutureWatcher<Found>(app);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->future().resultCount() > 0 ? watcher->result() : std::nullopt);
    });
    auto found = std::make_shared<QPromise<Found>>();
    found->start();
    watcher->setFuture(found->future());
    runDetached([found, address, named] {
        found->addResult(connectIfAnswering(address, !named.isEmpty()));
        found->finish();
    });
}

std::optional<bool> askBus(const QString &address, std::function<bool(QDBusConnection &)> ask,
                           std::chrono::milliseconds bound) {
    static std::atomic<int> count{0};
    const QString name = QStringLiteral("tavio-bus-question %1").arg(++count);
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    const bool started = runDetached([answer, address, name, ask = std::move(ask)] {
        bool result = false;
        {
            QDBusConnection bus = QDBusConnection::connectToBus(address, name);
            result = ask(bus);
        }
        QDBusConnection::disconnectFromBus(name);
        answer->set_value(result);
    });
    if (!started || answered.wait_for(bound) != std::future_status::ready)
        return std::nullopt;
    return answered.get();
}

bool busWorkRunning() {
    return s_busWork.load() > 0;
}

} // namespace platform
