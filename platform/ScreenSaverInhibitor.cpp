#include "platform/ScreenSaverInhibitor.h"

#include "platform/SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

bool g_xSuspendUsable = true;

// A call to the screen saver at `destination` (the service's name, or the connection that holds
// it); only to a service already running, never one the bus would start for it.
QDBusMessage screenSaverCall(const QString &destination, const QString &method, const QVariantList &arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(destination, kPath, kService, method);
    message.setArguments(arguments);
    message.setAutoStartService(false);
    return message;
}

} // namespace

// The session's inhibition: wanted or not, and the cookie the session's screen saver gave for it.
// An Inhibit whose answer comes after the hold was let go is undone at once. While held, a screen
// saver that takes the service's name (one that starts, or starts again, during the play) is asked
// too, and a cookie is given back to the connection that gave it, where the name may have moved on.
struct ScreenSaverInhibitor::SessionHold : std::enable_shared_from_this<SessionHold> {
    struct Cookie {
        uint value;
        QString giver; // the unique name of the connection that gave it
        QDBusConnection bus;
    };

    SessionHold(QString reason, const QLoggingCategory &category) : reason(std::move(reason)), category(category) {}

    void hold() {
        wanted = true;
        if (desktop && desktop->isConnected()) {
            watchName();
            ask();
            return;
        }
        if (connecting)
            return;
        // Found on a thread of its own: a bus that does not answer costs this thread nothing, and a play
        // that ends before it is found asks nothing.
        connecting = true;
        desktopBus([weak = weak_from_this()](std::optional<QDBusConnection> found) {
            if (const std::shared_ptr<SessionHold> self = weak.lock())
                self->found(std::move(found));
        });
    }

    void release() {
        wanted = false;
        watcher.reset();
        if (cookie)
            giveBack(*std::exchange(cookie, std::nullopt));
    }

private:
    void found(std::optional<QDBusConnection> bus) {
        connecting = false;
        desktop = std::move(bus);
        if (!wanted || !desktop)
            return;
        watchName();
        ask();
    }

    // Watched before the first call goes out, so a screen saver that comes after it is seen.
    void watchName() {
        if (watcher)
            return;
        watcher = std::make_unique<QDBusServiceWatcher>(kService, *desktop, QDBusServiceWatcher::WatchForOwnerChange);
        QObject::connect(watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, watcher.get(),
                         [this](const QString &, const QString &oldOwner, const QString &newOwner) {
                             ownerChanged(oldOwner, newOwner);
                         });
    }

    void ask() {
        if (!wanted || cookie)
            return;
        if (asking) {
            askAgain = true;
            return;
        }
        if (!desktop)
            return;
        asking = true;
        askAgain = false;
        auto *watch = new QDBusPendingCallWatcher(
            desktop->asyncCall(
                screenSaverCall(kService, QStringLiteral("Inhibit"), {QCoreApplication::applicationName(), reason})),
            QCoreApplication::instance());
        QObject::connect(watch, &QDBusPendingCallWatcher::finished, watch,
                         [self = shared_from_this(), watch, bus = *desktop] {
                             watch->deleteLater();
                             self->answered(*watch, bus);
                         });
    }

    void answered(const QDBusPendingCallWatcher &call, const QDBusConnection &bus) {
        asking = false;
        const QDBusPendingReply<uint> reply = call;
        if (reply.isError()) {
            const QString name = reply.error().name();
            // No screen saver in this session (yet): nothing to hold.
            if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
                qCDebug(category) << "The session has no screen saver to hold";
            else
                qCWarning(category).noquote() << "The session's screen saver refused to wait:" << name;
            if (askAgain)
                ask();
            return;
        }
        Cookie given{reply.value(), reply.reply().service(), bus};
        // Let go meanwhile, or given by a screen saver that has let go of the name since.
        if (!wanted || (askAgain && given.giver != owner)) {
            giveBack(given);
            ask();
            return;
        }
        cookie = given;
    }

    void ownerChanged(const QString &oldOwner, const QString &newOwner) {
        owner = newOwner;
        if (cookie && cookie->giver == oldOwner)
            giveBack(*std::exchange(cookie, std::nullopt));
        if (!newOwner.isEmpty()) {
            if (asking)
                askAgain = true;
            else
                ask();
        }
    }

    static void giveBack(const Cookie &cookie) {
        QDBusConnection bus = cookie.bus;
        bus.send(screenSaverCall(cookie.giver.isEmpty() ? kService : cookie.giver, QStringLiteral("UnInhibit"),
                                 {cookie.value}));
    }

    const QString reason;
    const QLoggingCategory &category;
    bool wanted = false;
    // The desktop's bus, once found; being looked for while `connecting`.
    std::optional<QDBusConnection> desktop;
    bool connecting = false;
    bool asking = false;
    // The name changed hands while an Inhibit was on its way.
    bool askAgain = false;
    std::optional<Cookie> cookie;
    // The name's owner as the watcher last saw it.
    QString owner;
    std::unique_ptr<QDBusServiceWatcher> watcher;
};

// The X server's own screen saver, on the app's connection to the server.
class ScreenSaverInhibitor::XHold {
public:
    // Nothing when the app does not run on an X server.
    static std::unique_ptr<XHold> forThisDisplay() {
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
        if (!connection || xcb_connection_has_error(connection))
            return nullptr;
        return std::unique_ptr<XHold>(new XHold(app, connection));
    }

    ~XHold() { release(); }

    void hold() {
        if (m_held || !live())
            return;
        m_held = true;
        if (m_canSuspend) {
            // Suspending keeps the saver from coming, but does not end one already on.
            xcb_screensaver_suspend(m_connection, 1);
            xcb_force_screen_saver(m_connection, XCB_SCREEN_SAVER_RESET);
            xcb_flush(m_connection);
            return;
        }
        // Without the extension: the idle time starts again well before the server's timeout.
        reset();
    }

    void release() {
        if (!std::exchange(m_held, false))
            return;
        m_reset.stop();
        if (m_canSuspend && live()) {
            xcb_screensaver_suspend(m_connection, 0);
            xcb_flush(m_connection);
        }
    }

private:
    XHold(QGuiApplication *app, xcb_connection_t *connection) : m_app(app), m_connection(connection) {
        // Suspending came with version 1.1 of the extension.
        const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
        if (g_xSuspendUsable && extension && extension->present) {
            xcb_screensaver_query_version_reply_t *version = xcb_screensaver_query_version_reply(
                connection, xcb_screensaver_query_version(connection, 1, 1), nullptr);
            m_canSuspend = version && (version->server_major_version > 1 ||
                                       (version->server_major_version == 1 && version->server_minor_version >= 1));
            std::free(version);
        }
        QObject::connect(&m_reset, &QTimer::timeout, &m_reset, [this] { reset(); });
    }

    // The application's connection, while the application is there.
    bool live() const { return m_app && !xcb_connection_has_error(m_connection); }

    uint serverTimeoutSeconds() const {
        xcb_get_screen_saver_reply_t *reply =
            xcb_get_screen_saver_reply(m_connection, xcb_get_screen_saver(m_connection), nullptr);
        const uint timeout = reply ? reply->timeout : 0;
        std::free(reply);
        return timeout;
    }

    // Starts the idle time again, and again before the server's timeout as it is now (it may change).
    void reset() {
        if (!live())
            return;
        xcb_force_screen_saver(m_connection, XCB_SCREEN_SAVER_RESET);
        xcb_flush(m_connection);
        const uint timeout = serverTimeoutSeconds();
        m_reset.start(timeout > 0 ? std::clamp(int(timeout) * 500, 1000, 30000) : 30000);
    }

    QPointer<QGuiApplication> m_app;
    xcb_connection_t *m_connection;
    bool m_canSuspend = false;
    bool m_held = false;
    QTimer m_reset;
};

ScreenSaverInhibitor::ScreenSaverInhibitor(QString reason, const QLoggingCategory &category)
    : m_reason(std::move(reason)), m_category(category), m_session(std::make_shared<SessionHold>(m_reason, category)),
      m_x(XHold::forThisDisplay()) {}

void ScreenSaverInhibitor::setXSuspendUsableForTesting(bool usable) {
    g_xSuspendUsable = usable;
}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    setHeld(false);
}

void ScreenSaverInhibitor::setHeld(bool held) {
    if (held == m_held)
        return;
    m_held = held;
    if (held) {
        qCInfo(m_category).noquote() << "Screen saver held:" << m_reason;
        m_session->hold();
        if (m_x)
            m_x->hold();
    } else {
        qCInfo(m_category).noquote() << "Screen saver released:" << m_reason;
        m_session->release();
        if (m_x)
            m_x->release();
    }
}

} // namespace platform
