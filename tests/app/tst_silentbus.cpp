// The real app started on a session bus that takes connections and gives no usable answer (a stopped
// or hung bus daemon, a peer that answers as no bus does), named by the environment or at the runtime
// folder's socket: it says so, leaves the bus out for the run and shows its window, where Qt's
// accessibility bridge would otherwise hang on that bus from the first item on. Where the session has
// no bus at all, nothing starts one (no D-Bus library runs dbus-launch).
#include "tests/tools/Buses.h"
#include "tests/tools/Patience.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using tavio::test::kPatienceMs;

class TestSilentBus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs a display (run under xvfb-run)");
        QVERIFY(!qEnvironmentVariableIsEmpty("TAVIO_APP"));
    }

    void anUnusableSessionBusIsLeftOut_data() {
        QTest::addColumn<QString>("kind"); // of tavio::test::kUnusableKinds, else "runtime" or "none"
        for (const tavio::test::UnusableKind &kind : tavio::test::kUnusableKinds)
            QTest::newRow(kind.name) << QString::fromLatin1(kind.name);
        QTest::newRow("a socket that never answers, at the runtime folder's socket") << QStringLiteral("runtime");
        QTest::newRow("no session bus set up") << QStringLiteral("none");
    }
    void anUnusableSessionBusIsLeftOut() {
        QFETCH(QString, kind);
        std::optional<tavio::test::UnusableBus> bus;
        std::optional<tavio::test::HostileBus> atRuntime;
        QString address;
        if (kind == QLatin1String("runtime")) {
            atRuntime.emplace(tavio::test::HostileBus::Script::silent);
            address = atRuntime->address();
        } else if (kind != QLatin1String("none")) {
            bus.emplace(kind);
            address = bus->address();
        }
        QVERIFY(kind == QLatin1String("none") || !address.isEmpty());

        // A fresh installation with no hosts: nothing but the first frame is waited for.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &folder :
             QStringList{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            QVERIFY(QDir().mkpath(home.filePath(folder)));
            QVERIFY(
                QFile::setPermissions(home.filePath(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            environment.insert(folder, home.filePath(folder));
        }
        environment.insert(QStringLiteral("TAVIO_CONFIG"), home.filePath(QStringLiteral("tavio.ini")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        environment.remove(QStringLiteral("TAVIO_DESKTOP_BUS_ADDRESS"));
        if (atRuntime) {
            // The bus socket in the runtime folder, which the libraries look for where no address is set.
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                               QFileInfo(address.mid(QStringLiteral("unix:path=").size())).path());
            environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        } else if (bus) {
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        } else {
            environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        }
        // A dbus-launch first on the path that leaves a mark: the libraries start a bus with it.
        const QString launched = home.filePath(QStringLiteral("dbus-launch-ran"));
        {
            QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("bin"))));
            QFile launcher(home.filePath(QStringLiteral("bin/dbus-launch")));
            QVERIFY(launcher.open(QIODevice::WriteOnly));
            launcher.write("#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(launched) + "'\nexit 1\n");
            QVERIFY(launcher.setPermissions(launcher.permissions() | QFileDevice::ExeOwner));
        }
        environment.insert(QStringLiteral("PATH"), home.filePath(QStringLiteral("bin")) + QLatin1Char(':') +
                                                       environment.value(QStringLiteral("PATH")));
        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(qEnvironmentVariable("TAVIO_APP"),
                  {QStringLiteral("--exit-after-first-frame"), QStringLiteral("--no-launch-hold")});
        QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
        QByteArray output;
        QByteArray errors;
        const auto ended = [&] {
            output += app.readAllStandardOutput();
            errors += app.readAllStandardError();
            return app.state() == QProcess::NotRunning;
        };
        // What fails here is a start that hangs on the bus for good; a sanitizer build started beside
        // a full suite on a loaded machine was seen to take over a minute to its first frame, so the
        // wait is long.
        const bool quit = QTest::qWaitFor(ended, 4 * kPatienceMs);
        if (!quit) {
            app.kill();
            app.waitForFinished();
        }
        QVERIFY2(quit, "the app never showed its first frame");
        ended();
        QVERIFY2(output.contains("first-frame"), (output + errors).constData());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        const QByteArray leftOut =
            "The session bus at " + address.toUtf8() + " gave no usable answer within 2000 ms: Tavio runs without it";
        if (address.isEmpty())
            QVERIFY2(!errors.contains("The session bus at"), errors.constData());
        else
            QVERIFY2(errors.contains(leftOut), errors.constData());
        QVERIFY2(!QFile::exists(launched), "a library ran dbus-launch to start a bus of its own");
        // Only the start's probe reached the bus: nothing connected once it was left out.
        if (atRuntime)
            QCOMPARE(atRuntime->connections(), 1);
        if (const std::optional<int> connections = bus ? bus->connections() : std::nullopt)
            QCOMPARE(*connections, 1);
    }
};

// A GUI test: its own connection keeps the X server from resetting between the app's starts, when
// the app's connection was the last one.
QTEST_MAIN(TestSilentBus)
#include "tst_silentbus.moc"
