// A bus that takes connections and gives no usable answer holds neither the window nor the quit: the
// real app on a private X server, against the sample services, on such a bus (a peer of the test's
// own), quit by SIGTERM. As the session's bus, the app leaves it out, draws its window (the login,
// with the notice that no keyring runs) and quits. As the desktop's bus (asked during a play to keep
// its screen saver away), it is never connected to: the play goes on, and the quit keeps the play's
// position. A desktop bus that answers the probe and then hangs QtDBus's connect, which holds QtDBus's
// thread and teardown for as long as it hangs, holds no quit either: the app ends without that
// teardown. A stopped daemon and a silent socket file are the session's in tst_silentbus and the
// desktop's in tst_screensaver.
#include "tests/app/DrivenApp.h"
#include "tests/tools/Buses.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <optional>

using tavio::test::HostileBus;

namespace {

// The notice over the login that no keyring runs: its white button in the middle of the scene.
bool noKeyringNotice(const QImage &image) {
    const QRect button = walk::look::whiteBlock(image, QRect(560, 480, 800, 300), 300);
    return button.width() >= 300 && button.height() >= 60 && button.height() <= 110;
}

} // namespace

class TestBusQuit : public walk::DrivenApp {
    Q_OBJECT

public:
    explicit TestBusQuit(QString display)
        : DrivenApp(std::move(display), QStringLiteral(TAVIO_BINARY_DIR "/test-output/busquit")) {}

private slots:
    void initTestCase() { QVERIFY(prepare()); }

    void anUnusableBusHoldsNoQuit_data() {
        QTest::addColumn<bool>("desktop"); // else the session's bus
        QTest::addColumn<QString>("kind"); // of tavio::test::kUnusableKinds, or "answers once"
        for (const tavio::test::UnusableKind &kind : tavio::test::kUnusableKinds) {
            if (!kind.script || (kind.script == HostileBus::Script::silent && kind.where == HostileBus::Where::file))
                continue;
            for (const bool desktop : {false, true})
                QTest::addRow("%s: %s", desktop ? "desktop" : "session", kind.name)
                    << desktop << QString::fromLatin1(kind.name);
        }
        QTest::newRow("desktop: answers the probe, then hangs the connect") << true << QStringLiteral("answers once");
    }
    void anUnusableBusHoldsNoQuit() {
        QFETCH(bool, desktop);
        QFETCH(QString, kind);
        const QString name = QString::fromLatin1(QTest::currentDataTag())
                                 .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        std::optional<tavio::test::UnusableBus> bus;
        std::optional<HostileBus> once;
        if (kind == QLatin1String("answers once"))
            once.emplace(HostileBus::Script::answersOnce);
        else
            bus.emplace(kind);
        const QString address = once ? once->address() : bus->address();
        QVERIFY(!address.isEmpty());
        QProcessEnvironment environment = m_run.environment();
        environment.insert(QLatin1String(desktop ? "TAVIO_DESKTOP_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS"), address);
        // Each play starts from the beginning, on a history of its own; the login stays in the keyring.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(history() + suffix);

        QProcess app;
        const auto stopApp = qScopeGuard([&] { stop(app, name); });
        if (!desktop) {
            start(app, name, environment);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(m_screen.waitFor(&noKeyringNotice, kStartTimeoutMs));
        } else {
            startAtHome(app, name, environment);
            if (QTest::currentTestFailed())
                return;
            playFirstTitle();
            if (QTest::currentTestFailed())
                return;
            // The look for the desktop's bus has ended, or is held in QtDBus's connect (the bus's second
            // connection, after the probe's).
            const QString leftOut = QStringLiteral("The desktop's bus at %1 gave no usable answer").arg(address);
            QVERIFY2(QTest::qWaitFor(
                         [&] { return once ? once->connections() >= 2 : readAll(outputOf(name)).contains(leftOut); },
                         kStopTimeoutMs),
                     qPrintable(readAll(outputOf(name)).right(2000)));
        }
        QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
        QVERIFY2(app.waitForFinished(kQuitTimeoutMs), "the app did not end on SIGTERM");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        const QString output = readAll(outputOf(name));
        if (desktop)
            QVERIFY2(output.contains(QLatin1String("Finished with position: ")), qPrintable(output.right(2000)));
        else
            QVERIFY2(output.contains(QStringLiteral("The session bus at %1 gave no usable answer").arg(address)),
                     qPrintable(output.right(2000)));
    }
};

int main(int argc, char **argv) {
    return walk::execOnXServer(argc, argv,
                               [](const QString &display) { return std::make_unique<TestBusQuit>(display); });
}

#include "tst_busquit.moc"
