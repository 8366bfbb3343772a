// One instance owns the viewer's data: the real app on its own X server and data folders. A start
// while another process holds the lock says so on standard error and on screen, and ends when the
// viewer closes the message by remote; the holder runs on. Whatever a lock file left behind holds,
// with no process holding the lock, the next start takes it over.
#include "tests/app/WalkDisplay.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The middle of the screen, where the alert shows its button.
const QRect kAlertArea(560, 300, 800, 600);

} // namespace

class TestOneInstance : public QObject {
    Q_OBJECT

public:
    explicit TestOneInstance(QString display) : m_remote(display), m_display(std::move(display)) {}

private:
    walk::Remote m_remote;
    QString m_display;
    QTemporaryDir m_home;

    QString lockPath() const { return m_home.filePath(QStringLiteral("data/Tavio/tavio/Watched.sqlite.lock")); }

    // The app on this test's X server and folders, with no outside service configured.
    void prepare(QProcess &app) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("TAVIO_CONFIG"), m_home.filePath(QStringLiteral("tavio.ini")));
        environment.insert(QStringLiteral("TAVIO_LANGUAGES"), QStringLiteral("en"));
        // A stopped app's leaks are not this test's subject.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        app.setProcessEnvironment(environment);
        app.setProgram(QString::fromLocal8Bit(qgetenv("TAVIO_APP")));
    }
    void startRunning(QProcess &app) const {
        prepare(app);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.setStandardErrorFile(QProcess::nullDevice());
        app.start();
    }
    // The process the lock file names; 0 when none.
    qint64 holder() const {
        QFile file(lockPath());
        return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
    }
    // An orderly stop (SIGTERM), which ends the app with success.
    static void stop(QProcess &app) {
        app.terminate();
        if (!app.waitForFinished(30000)) {
            app.kill();
            app.waitForFinished();
            QFAIL("the app did not end on SIGTERM");
        }
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }
    static QImage grab() {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("TAVIO_APP"));
        QVERIFY(QDir().mkpath(QFileInfo(lockPath()).absolutePath()));
    }

    void aStartWhileTheLockIsHeldSaysSoOnScreenAndEnds_data() {
        QTest::addColumn<bool>("appHolds"); // or this test's process, as any other process could
        QTest::addColumn<QString>("key");
        QTest::newRow("a running app, closed with Select") << true << QStringLiteral("Return");
        QTest::newRow("another process, closed with Menu") << false << QStringLiteral("Escape");
    }
    void aStartWhileTheLockIsHeldSaysSoOnScreenAndEnds() {
        QFETCH(bool, appHolds);
        QFETCH(QString, key);
        QProcess first;
        int held = -1;
        qint64 holderPid = 0;
        if (appHolds) {
            startRunning(first);
            QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
            QTRY_COMPARE_WITH_TIMEOUT(holder(), first.processId(), 60000);
            // Its window first, so that the second's comes on top of it.
            QVERIFY(QTest::qWaitFor([&] { return m_remote.focusWindowOf(first.processId()); }, 60000));
            holderPid = first.processId();
        } else {
            held = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(held >= 0);
            QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
            holderPid = ::getpid();
            const QByteArray pid = QByteArray::number(holderPid) + '\n';
            QCOMPARE(::ftruncate(held, 0), 0);
            QCOMPARE(::pwrite(held, pid.constData(), size_t(pid.size()), 0), pid.size());
        }

        QProcess second;
        prepare(second);
        second.start();
        QVERIFY2(second.waitForStarted(), qPrintable(second.errorString()));
        const QByteArray line = "Tavio is already running (process " + QByteArray::number(holderPid) + ")";
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT((said += second.readAllStandardError()).contains(line), said.constData(), 60000);
        // On screen: the message with its focused button, waiting for the viewer.
        QVERIFY(QTest::qWaitFor([&] { return m_remote.focusWindowOf(second.processId()); }, 60000));
        QImage shown;
        QVERIFY(QTest::qWaitFor(
            [&] {
                shown = grab();
                const QRect button = walk::look::whiteBlock(shown, kAlertArea, 150);
                return button.width() < 700 && button.height() >= 40 && button.height() <= 100;
            },
            60000));
        const QString shots = QStringLiteral(TAVIO_BINARY_DIR "/test-output/one-instance");
        QVERIFY(QDir().mkpath(shots));
        QVERIFY(shown.save(QStringLiteral("%1/already-running-%2.png")
                               .arg(shots, appHolds ? QStringLiteral("app") : QStringLiteral("other"))));
        QCOMPARE(second.state(), QProcess::Running);

        QVERIFY(m_remote.press(key));
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(holder(), holderPid);

        if (!appHolds) {
            ::close(held);
            return;
        }
        QCOMPARE(first.state(), QProcess::Running);
        // A holder killed outright leaves its lock file; the next start takes it over.
        first.kill();
        QVERIFY(first.waitForFinished());
        QProcess third;
        startRunning(third);
        QVERIFY2(third.waitForStarted(), qPrintable(third.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(holder(), third.processId(), 60000);
        QCOMPARE(third.state(), QProcess::Running);
        stop(third);
    }

    // A lock file no process holds, whatever it says, is taken over at once.
    void aLockFileLeftBehindIsTakenOver_data() {
        QTest::addColumn<QByteArray>("contents");
        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForFinished());
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x00\xff\x13not a lock\n\n\n", 15);
        QTest::newRow("a process that has ended") << QByteArray::number(ended.processId()) + "\ntavio\n" + host + '\n';
        QTest::newRow("a running process of another program") << self + "\ntst_one_instance\n" + host + '\n';
        QTest::newRow("the first process of another namespace") << "1\ntavio\n" + host + '\n';
        QTest::newRow("another machine") << self + "\ntavio\nsomewhere-else\n";
    }
    void aLockFileLeftBehindIsTakenOver() {
        QFETCH(QByteArray, contents);
        {
            QFile file(lockPath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(contents), contents.size());
        }
        QProcess app;
        startRunning(app);
        QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(holder(), app.processId(), 60000);
        QCOMPARE(app.state(), QProcess::Running);
        stop(app);
    }
};

int main(int argc, char **argv) {
    return walk::execOnXServer(argc, argv,
                               [](const QString &display) { return std::make_unique<TestOneInstance>(display); });
}

#include "tst_one_instance.moc"
