// The real app in a window (not full screen) on a bare X server: no window manager gives it the
// keyboard, so it must take it itself. Once on screen it is active: the activation tasks run (the
// release check asks GitLab). A second start on the same data is refused on screen; however the
// refusal is closed, the running app has the keys again, and typed keys reach its login form (a
// login goes to Webshare).
#include "tests/app/WalkDisplay.h"
#include "tests/fakes/FakeWebshare.h"
#include "tests/fakes/SampleServices.h"
#include "tests/fakes/ServerThread.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <map>
#include <memory>

namespace {
// The app's start to its first screen in the sanitizer build: at a load of four per core, beside the
// rest of the suite, the window came up after 30 s and the login form after it another 30 s or more.
constexpr int kStartTimeoutMs = 120000;
} // namespace

class TestWindowed : public QObject {
    Q_OBJECT

public:
    explicit TestWindowed(QString display) : m_remote(display), m_display(std::move(display)) {}

private:
    walk::Remote m_remote;
    QString m_display;
    QTemporaryDir m_home;
    std::map<QString, std::unique_ptr<fakes::ServerThread>> m_servers;
    QProcess m_app;

    // The services this test needs, and the app's configuration naming them.
    bool startServices(const QString &config) {
        QByteArray text = "[services]\n";
        for (const fakes::SampleService &sample : fakes::sampleServices()) {
            if (sample.name != QLatin1String("gitlab") && sample.name != QLatin1String("webshare"))
                continue;
            auto server = std::make_unique<fakes::ServerThread>();
            if (!server->isListening())
                return false;
            sample.setup(server->service(), {});
            text += sample.name.toUtf8() + '=' + server->baseUrl().toString().toUtf8() + '\n';
            m_servers[sample.name] = std::move(server);
        }
        for (const auto &[key, value] : fakes::sampleSettings())
            text += '[' + key.section(QLatin1Char('/'), 0, 0).toUtf8() + "]\n" +
                    key.section(QLatin1Char('/'), 1).toUtf8() + '=' + value.toUtf8() + '\n';
        QFile file(config);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
    fakes::FakeService &gitLab() { return m_servers.at(QStringLiteral("gitlab"))->service(); }
    fakes::FakeService &webshare() { return m_servers.at(QStringLiteral("webshare"))->service(); }
    // The login form on screen: its green button under the two fields.
    static bool loginShows() {
        return QTest::qWaitFor(
            [] {
                const QImage screen =
                    QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
                return walk::look::share(screen, QRect(720, 560, 480, 380), qRgb(0x2B, 0xA8, 0x5F)) > 0.08;
            },
            kStartTimeoutMs);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("TAVIO_APP"));
        const QString config = m_home.filePath(QStringLiteral("tavio.ini"));
        QVERIFY(startServices(config));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("TAVIO_FULLSCREEN"));
        environment.insert(QStringLiteral("TAVIO_CONFIG"), config);
        environment.insert(QStringLiteral("TAVIO_LANGUAGES"), QStringLiteral("en"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        m_app.setProcessEnvironment(environment);
        m_app.setProcessChannelMode(QProcess::MergedChannels);
        m_app.setStandardOutputFile(m_home.filePath(QStringLiteral("tavio-output.txt")));
        m_app.start(QString::fromLocal8Bit(qgetenv("TAVIO_APP")), {});
        QVERIFY2(m_app.waitForStarted(), qPrintable(m_app.errorString()));
    }
    void cleanupTestCase() {
        if (m_app.state() == QProcess::NotRunning)
            return;
        m_app.terminate();
        if (!m_app.waitForFinished(10000)) {
            m_app.kill();
            m_app.waitForFinished(5000);
        }
    }

    void theWindowTakesTheKeysWithoutAWindowManager() {
        // Timed by the clock: each look asks xdotool, which a loaded machine makes slow.
        QVERIFY2(QTest::qWaitFor([&] { return m_remote.focusedProcess() == m_app.processId(); }, kStartTimeoutMs),
                 "the app's window never took the keyboard focus");
        // Active: the activation tasks ran, the release check among them.
        QTRY_VERIFY_WITH_TIMEOUT(gitLab().requestCount() > 0, 30000);
        QVERIFY(loginShows());
    }

    // The refusal's window takes the keys and is gone when closed; the running app takes them back.
    void aRefusedSecondStartLeavesTheKeysWithTheRunningApp_data() {
        QTest::addColumn<QString>("key"); // empty: the window is closed instead
        QTest::newRow("closed with Select") << QStringLiteral("Return");
        QTest::newRow("closed with Menu") << QStringLiteral("Escape");
        QTest::newRow("its window closed") << QString();
    }
    void aRefusedSecondStartLeavesTheKeysWithTheRunningApp() {
        QFETCH(QString, key);
        // The running app is up, with the keys, before the second start: also where this row runs alone.
        QVERIFY2(QTest::qWaitFor([&] { return m_remote.focusedProcess() == m_app.processId(); }, kStartTimeoutMs),
                 "the running app never took the keyboard focus");
        QVERIFY(loginShows());
        QProcess second;
        second.setProcessEnvironment(m_app.processEnvironment());
        second.setStandardOutputFile(QProcess::nullDevice());
        second.start(m_app.program(), {});
        QVERIFY2(second.waitForStarted(), qPrintable(second.errorString()));
        QVERIFY2(QTest::qWaitFor([&] { return m_remote.focusedProcess() == second.processId(); }, kStartTimeoutMs),
                 "the refusal never took the keyboard focus");
        if (key.isEmpty()) {
            // One request, as a window manager's close button makes it.
            QVERIFY(m_remote.closeWindowOf(second.processId()));
            second.waitForFinished(120000);
        } else {
            QVERIFY(m_remote.press(key));
            second.waitForFinished(60000);
        }
        QCOMPARE(second.state(), QProcess::NotRunning);
        QCOMPARE(second.exitCode(), 1);
        // The running app answered its ask to come forward.
        const QByteArray said = second.readAllStandardError();
        QVERIFY2(!said.contains("did not answer"), said.constData());

        QVERIFY2(QTest::qWaitFor([&] { return m_remote.focusedProcess() == m_app.processId(); }, 60000),
                 "the running app did not take the keyboard focus back");
        // Menu, Left and Up on the login form's name field leave it focused and the app running; the
        // login below shows that they and the typed keys reach it.
        QVERIFY(m_remote.press(QStringList{QStringLiteral("Escape"), QStringLiteral("Left"), QStringLiteral("Up")}));
        QCOMPARE(m_remote.focusedProcess(), m_app.processId());
        QCOMPARE(m_app.state(), QProcess::Running);
    }

    void typedKeysLogIn() {
        // The login form, its user name focused: the name, Return, the password, Return, Return on the
        // button log in.
        // The name is typed out of order and mended with Left, which must reach the field too.
        QVERIFY(loginShows());
        QVERIFY(m_remote.type(QStringLiteral("emo")));
        QVERIFY(m_remote.press(QStringLiteral("Left"), 3));
        QVERIFY(m_remote.type(QStringLiteral("d")));
        QVERIFY(m_remote.press(QStringLiteral("Return")));
        QVERIFY(m_remote.type(QStringLiteral("demo")));
        QVERIFY(m_remote.press(QStringList{QStringLiteral("Return"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(webshare().hits(fakes::FakeWebshare::kLogin) > 0, 30000);
        const QUrlQuery login(QString::fromUtf8(webshare().requests(fakes::FakeWebshare::kLogin).constFirst().body));
        QCOMPARE(login.queryItemValue(QStringLiteral("username_or_email")), QStringLiteral("demo"));
        QCOMPARE(m_app.state(), QProcess::Running);
    }
};

int main(int argc, char **argv) {
    return walk::execOnXServer(argc, argv,
                               [](const QString &display) { return std::make_unique<TestWindowed>(display); });
}

#include "tst_windowed.moc"
