// The real app started on a session bus that takes connections and never answers (a stopped or hung
// bus daemon): it says so, leaves the bus out for the run and shows its window, where Qt's
// accessibility bridge would otherwise hang on that bus from the first item on.
#include "tests/tools/Buses.h"
#include "tests/tools/Patience.h"

#include <QDir>
#include <QFile>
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

    void aSilentSessionBusIsLeftOut_data() {
        QTest::addColumn<bool>("stoppedDaemon"); // else a socket that never answers
        QTest::newRow("a socket that takes connections and never answers") << false;
        QTest::newRow("a stopped bus daemon") << true;
    }
    void aSilentSessionBusIsLeftOut() {
        QFETCH(bool, stoppedDaemon);
        tavio::test::UnansweringBus bus(stoppedDaemon);
        const QString address = bus.address();
        QVERIFY(!address.isEmpty());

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
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        environment.remove(QStringLiteral("TAVIO_DESKTOP_BUS_ADDRESS"));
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
        QVERIFY2(errors.contains("The session bus at " + address.toUtf8() +
                                 " did not answer within 2000 ms: Tavio runs "
                                 "without it"),
                 errors.constData());
        // Only the start's probe reached the socket: nothing connected once the bus was left out.
        if (const std::optional<int> connections = bus.connections())
            QCOMPARE(*connections, 1);
    }
};

// A GUI test: its own connection keeps the X server from resetting between the app's starts, when
// the app's connection was the last one.
QTEST_MAIN(TestSilentBus)
#include "tst_silentbus.moc"
