#include "platform/ScreenSaverInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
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

// The session bus, when the session has one. libdbus starts a bus of its own ("autolaunch") when
// none is configured, forking from a process full of threads: only a bus already there is used.
std::optional<QDBusConnection> sessionBus() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))))
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

// A call to the session's screen saver; only to a service already running, never one the bus would
// start for it.
QDBusMessage screenSaverCall(const QString &method, const QVariantList &arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    message.setArguments(arguments);
    message.setAutoStartService(false);
    return message;
}

void unInhibit(uint cookie) {
    if (std::optional<QDBusConnection> bus = sessionBus())
        bus->send(screenSaverCall(QStringLiteral("UnInhibit"), {cookie}));
}

} // namespace

// The session's inhibition: wanted or not, and the cookie the session gave for it. An Inhibit whose
// answer comes after the hold was let go is undone at once.
struct ScreenSaverInhibitor::SessionHold {
    bool wanted = false;
    bool asking = false;
    std::optional<uint> cookie;

    static void hold(const std::shared_ptr<SessionHold> &self, const QString &reason,
                     const QLoggingCategory &category) {
        self->wanted = true;
        if (self->asking || self->cookie)
            return;
        const std::optional<QDBusConnection> bus = sessionBus();
        if (!bus)
            return;
        self->asking = true;
        auto *watcher = new QDBusPendingCallWatcher(
            bus->asyncCall(screenSaverCall(QStringLiteral("Inhibit"), {QCoreApplication::applicationName(), reason})),
            QCoreApplication::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [self, watcher, &category] {
            watcher->deleteLater();
            self->asking = false;
            const QDBusPendingReply<uint> reply = *watcher;
            if (reply.isError()) {
                const QString name = reply.error().name();
                // No screen saver in this session: nothing to hold.
                if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                    name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
                    qCDebug(category) << "The session has no screen saver to hold";
                else
                    qCWarning(category).noquote() << "The session's screen saver refused to wait:" << name;
                return;
            }
            if (self->wanted)
                self->cookie = reply.value();
            else
                unInhibit(reply.value());
        });
    }

    void release() {
        wanted = false;
        if (cookie)
            unInhibit(*std::exchange(cookie, std::nullopt));
    }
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
            xcb_screensaver_suspend(m_connection, 1);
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
    : m_reason(std::move(reason)), m_category(category), m_session(std::make_shared<SessionHold>()),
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
        SessionHold::hold(m_session, m_reason, m_category);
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
