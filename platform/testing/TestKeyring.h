#pragma once

// Test helpers: the private test keyring (gnome-keyring, started by run-with-keyring.sh with the
// password below) put into the states a viewer's keyring can be in, and its own window (gcr-prompter on
// $DISPLAY) answered as a viewer would, through xdotool.

#include "platform/testing/Recorder.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <csignal>

namespace platform::testing {

class TestKeyring {
public:
    // What run-with-keyring.sh unlocks its keyring with.
    static QByteArray password() { return QByteArrayLiteral("test-keyring-pw"); }

    // The default keyring's object path; empty when there is none (or no answer).
    static QString defaultKeyring() {
        const QDBusMessage reply = service(QStringLiteral("ReadAlias"), {QStringLiteral("default")});
        const QString path = reply.arguments().value(0).value<QDBusObjectPath>().path();
        return path == QLatin1String("/") ? QString() : path;
    }
    static bool isLocked(const QString &keyring) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kName, keyring, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call.setArguments({QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
        return QDBusConnection::sessionBus().call(call).arguments().value(0).value<QDBusVariant>().variant().toBool();
    }

    // A default keyring, unlocked, without asking the viewer: made with the password where there is
    // none. Empty when the keyring refused.
    static QString unlockedDefault() {
        QString keyring = defaultKeyring();
        if (keyring.isEmpty()) {
            const QVariantMap label{
                {QStringLiteral("org.freedesktop.Secret.Collection.Label"), QStringLiteral("Login")}};
            keyring = guiltRidden(QStringLiteral("CreateWithMasterPassword"), QVariant::fromValue(label))
                          .arguments()
                          .value(0)
                          .value<QDBusObjectPath>()
                          .path();
            if (keyring.isEmpty() || service(QStringLiteral("SetAlias"),
                                             {QStringLiteral("default"), QVariant::fromValue(QDBusObjectPath(keyring))})
                                             .type() != QDBusMessage::ReplyMessage)
                return {};
        }
        if (isLocked(keyring) &&
            guiltRidden(QStringLiteral("UnlockWithMasterPassword"), QVariant::fromValue(QDBusObjectPath(keyring)))
                    .type() != QDBusMessage::ReplyMessage)
            return {};
        return isLocked(keyring) ? QString() : keyring;
    }
    static bool lock(const QString &keyring) {
        service(QStringLiteral("Lock"), {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(keyring)})});
        return isLocked(keyring);
    }
    // Deletes the default keyring with what it holds; true once there is none.
    static bool removeDefault() {
        const QString keyring = defaultKeyring();
        if (!keyring.isEmpty()) {
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                kName, keyring, QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Delete")));
        }
        return defaultKeyring().isEmpty();
    }

    // Ends this session's keyring window program (gcr-prompter) where it runs, and waits until it has
    // gone; true once none runs. It quits by itself some seconds after its last window, and a window
    // asked for in the moment it quits is dropped as if closed; the one started for the next window
    // has those seconds ahead of it.
    static bool endPrompter(int ms) {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        for (const QString &name : {QStringLiteral("org.gnome.keyring.SystemPrompter"),
                                   QStringLiteral("org.gnome.keyring.PrivatePrompter")}) {
            const QDBusReply<uint> pid = bus->servicePid(name);
            if (!pid.isValid())
                continue;
            ::kill(pid_t(pid.value()), SIGTERM);
            if (!platform::testing::spinUntil(ms, [&] { return !bus->isServiceRegistered(name).value(); }))
                return false;
        }
        return true;
    }

private:
    static constexpr QLatin1StringView kName{"org.freedesktop.secrets"};

    static QDBusMessage service(const QString &method, const QVariantList &arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(kName, QStringLiteral("/org/freedesktop/secrets"),
                                                           QStringLiteral("org.freedesktop.Secret.Service"), method);
        call.setArguments(arguments);
        return QDBusConnection::sessionBus().call(call);
    }
    // gnome-keyring's own calls that take the keyring's password (sent in the clear over a "plain"
    // session of this connection) instead of asking for it in a window.
    static QDBusMessage guiltRidden(const QString &method, const QVariant &first) {
        const QDBusMessage opened = service(QStringLiteral("OpenSession"),
                                            {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        QDBusArgument secret;
        secret.beginStructure();
        secret << opened.arguments().value(1).value<QDBusObjectPath>() << QByteArray() << password()
               << QStringLiteral("text/plain");
        secret.endStructure();
        QDBusMessage call = QDBusMessage::createMethodCall(
            kName, QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"), method);
        call.setArguments({first, QVariant::fromValue(secret)});
        return QDBusConnection::sessionBus().call(call);
    }
};

// The keyring's own window on $DISPLAY ("Authentication required", "Choose password for new keyring").
// It takes the keyboard while it is up (a grab), so keys typed as on a keyboard reach it; the caller's
// event loop runs while these wait.
class KeyringWindow {
public:
    // Waits for the window to be on the screen; false when none came within `ms`.
    static bool await(int ms) { return !find(ms).isEmpty(); }
    static bool isUp() { return !find(0).isEmpty(); }
    // Where the window is on the screen; empty when it is not up.
    static QRect geometry() {
        const QString window = find(0);
        QString shell;
        if (window.isEmpty() ||
            !xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, 5000, &shell))
            return {};
        QMap<QString, int> values;
        for (const QString &line : shell.split(QLatin1Char('\n')))
            values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
        return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                     values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
    }

    // Each answer returns once the window is gone; false when it did not go within `ms`.
    // Types the keyring's password and Return, as the viewer unlocking it.
    static bool unlock(const QByteArray &password, int ms) { return answer({type(password), key("Return")}, ms); }
    // Chooses a password for a new keyring: the password, Tab, the password again, Return.
    static bool choose(const QByteArray &password, int ms) {
        return answer({type(password), key("Tab"), type(password), key("Return")}, ms);
    }
    // Menu (Escape) closes it.
    static bool close(int ms) { return answer({key("Escape")}, ms); }

private:
    static QStringList type(const QByteArray &text) {
        return {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QString::fromUtf8(text)};
    }
    static QStringList key(const char *name) { return {QStringLiteral("key"), QString::fromLatin1(name)}; }

    // Runs xdotool; false when it failed or did not end within `ms` (then it is ended).
    static bool xdotool(const QStringList &arguments, int ms, QString *output = nullptr) {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        if (!process.waitForFinished(ms)) {
            process.kill();
            process.waitForFinished();
            return false;
        }
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    // Until `done` holds or `ms` has passed, with the event loop running; whether it held. `done`
    // runs a program, so it is asked every 50 ms.
    template <class Done> static bool spinUntil(int ms, Done done) {
        QElapsedTimer sinceAsked;
        return platform::testing::spinUntil(ms, [&] {
            if (sinceAsked.isValid() && sinceAsked.elapsed() < 50)
                return false;
            sinceAsked.start();
            return done();
        });
    }
    // The window's id once it is on the screen, looked for until `ms` has passed.
    static QString find(int ms) {
        QString found;
        spinUntil(ms, [&found] {
            xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                     QStringLiteral("gcr-prompter")},
                    5000, &found);
            return !found.isEmpty();
        });
        return found.section(QLatin1Char('\n'), 0, 0);
    }
    // Types the steps in turn, as on the keyboard the window holds, and waits until the window is gone
    // (destroyed, not only hidden), so that the next one is another.
    static bool answer(const QList<QStringList> &steps, int ms) {
        const QString window = find(ms);
        if (window.isEmpty())
            return false;
        for (const QStringList &step : steps) {
            if (!xdotool(step, ms))
                return false;
        }
        return spinUntil(ms, [&window] { return !xdotool({QStringLiteral("getwindowname"), window}, 5000); });
    }
};

} // namespace platform::testing
