// The whole app by remote: the real tavio executable on a private X server, against the sample
// services in this process, driven by key presses only. Each stop waits for what it should show,
// saves a screenshot (build/test-output/walk/NN-name.png) and checks a few things on it and in what
// the services were asked. A stop that fails ends the walk; the stops after it are skipped.
#include "tests/app/WalkDisplay.h"
#include "tests/fakes/FakeGitLab.h"
#include "tests/fakes/SampleServices.h"
#include "tests/fakes/ServerThread.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kStopTimeoutMs = 45000; // a loaded 2-core machine under the sanitizers is slow
const QRgb kLoginGreen = qRgb(0x2B, 0xA8, 0x5F);

// The login button: the green bar under the two fields, in the middle of the scene.
const QRect kLoginButton(720, 560, 480, 380);

} // namespace

class TestWalk : public QObject {
    Q_OBJECT

public:
    explicit TestWalk(QString display) : m_remote(display), m_display(std::move(display)) {}

private:
    walk::Remote m_remote;
    QString m_display;
    QTemporaryDir m_home;
    QString m_shots;
    std::vector<std::unique_ptr<fakes::ServerThread>> m_servers;
    QHash<QString, fakes::FakeService *> m_services;
    QProcess m_app;
    QImage m_last;
    int m_stop = 0;
    bool m_broken = false;

    fakes::FakeService &service(const QString &name) { return *m_services.value(name); }

    QImage grab() {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Polls the screen until `shows` holds for a screenshot (kept as m_last), or the time is up.
    bool waitForScreen(const std::function<bool(const QImage &)> &shows, int timeoutMs = kStopTimeoutMs) {
        return QTest::qWaitFor(
            [&] {
                m_last = grab();
                return shows(m_last);
            },
            timeoutMs);
    }

    // Requests of a service whose raw path starts with `prefix`.
    QList<fakes::RecordedRequest> requests(const QString &name, const QByteArray &prefix) {
        QList<fakes::RecordedRequest> out;
        for (const fakes::RecordedRequest &request : service(name).requests()) {
            if (request.path().startsWith(prefix))
                out.append(request);
        }
        return out;
    }
    bool waitForRequest(const QString &name, const QByteArray &prefix, int timeoutMs = kStopTimeoutMs) {
        return QTest::qWaitFor([&] { return !requests(name, prefix).isEmpty(); }, timeoutMs);
    }

    // Saves the last screenshot as the next stop's picture.
    void keep(const char *name) {
        const QString file = QStringLiteral("%1/%2-%3.png").arg(m_shots).arg(++m_stop, 2, 10, QLatin1Char('0')).arg(
            QLatin1String(name));
        QVERIFY2(m_last.save(file), qPrintable(file));
        qInfo("stop %d: %s", m_stop, qPrintable(file));
    }

    static bool showsLogin(const QImage &image) { return walk::look::share(image, kLoginButton, kLoginGreen) > 0.08; }

    bool startServices();
    bool writeConfiguration(const QString &path);

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void startShowsTheLaunchPictureThenTheLogin();
    void loginWithTheRemoteOpensTheMainScreen();
};

bool TestWalk::startServices() {
    fakes::SampleOptions options;
    options.mediaDir = m_home.filePath(QStringLiteral("media"));
    for (const fakes::SampleService &sample : fakes::sampleServices()) {
        auto server = std::make_unique<fakes::ServerThread>();
        if (!server->isListening())
            return false;
        m_services.insert(sample.name, &server->service());
        options.baseUrls.insert(sample.name, server->baseUrl());
        m_servers.push_back(std::move(server));
    }
    for (const fakes::SampleService &sample : fakes::sampleServices()) {
        if (sample.name == QLatin1String("gitlab")) {
            // No newer release: the update notice would stand in the walk's way.
            fakes::FakeGitLab gitLab(service(sample.name));
            gitLab.setReleases("[" + fakes::FakeGitLab::release(QStringLiteral("v1.0.0"), QStringLiteral("Tavio 1.0.0"),
                                                                 QStringLiteral("The first release.")) +
                               "]");
            continue;
        }
        sample.setup(service(sample.name), options);
    }
    return true;
}

bool TestWalk::writeConfiguration(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QByteArray text = "[services]\n";
    for (auto it = m_services.cbegin(); it != m_services.cend(); ++it)
        text += it.key().toUtf8() + '=' + it.value()->baseUrl().toString().toUtf8() + '\n';
    for (const auto &[key, value] : fakes::sampleSettings())
        text += '[' + key.section(QLatin1Char('/'), 0, 0).toUtf8() + "]\n" + key.section(QLatin1Char('/'), 1).toUtf8() +
                '=' + value.toUtf8() + '\n';
    return file.write(text) == text.size();
}

void TestWalk::initTestCase() {
    QVERIFY(m_home.isValid());
    m_shots = QStringLiteral(TAVIO_BINARY_DIR "/test-output/walk");
    QDir(m_shots).removeRecursively();
    QVERIFY(QDir().mkpath(m_shots));

    // A clip of our own: two minutes of a moving, colourful test pattern with a tone.
    QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("media"))));
    const QString clip = m_home.filePath(QStringLiteral("media/walk.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc2=size=480x270:rate=25:duration=120", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=22050:duration=120", "-c:v", "libx264", "-preset", "ultrafast",
                  "-pix_fmt", "yuv420p", "-g", "25", "-b:v", "250k", "-c:a", "aac", "-ac", "1", "-b:a", "32k",
                  "-shortest", "-movflags", "+faststart", clip});
    QVERIFY(ffmpeg.waitForFinished(120000));
    QCOMPARE(ffmpeg.exitCode(), 0);

    QVERIFY(startServices());
    const QString config = m_home.filePath(QStringLiteral("tavio.ini"));
    QVERIFY(writeConfiguration(config));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("TAVIO_CONFIG"), config);
    environment.insert(QStringLiteral("TAVIO_FULLSCREEN"), QStringLiteral("1"));
    environment.insert(QStringLiteral("TAVIO_LANGUAGES"), QStringLiteral("en"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    // The app's leaks at a hard stop are not this test's subject.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    m_app.setProcessEnvironment(environment);
    m_app.setProcessChannelMode(QProcess::MergedChannels);
    m_app.setStandardOutputFile(QStringLiteral("%1/tavio-output.txt").arg(m_shots));
    m_app.start(QString::fromLocal8Bit(qgetenv("TAVIO_APP")), {});
    QVERIFY2(m_app.waitForStarted(), qPrintable(m_app.errorString()));
}

void TestWalk::init() {
    if (m_broken)
        QSKIP("an earlier stop failed");
    QVERIFY2(m_app.state() == QProcess::Running, "the app is no longer running (see tavio-output.txt)");
}

void TestWalk::cleanup() {
    if (QTest::currentTestFailed()) {
        m_broken = true;
        // What the screen showed when the stop failed.
        m_last = grab();
        m_last.save(QStringLiteral("%1/failed-%2.png").arg(m_shots, QLatin1String(QTest::currentTestFunction())));
    }
}

void TestWalk::cleanupTestCase() {
    if (m_app.state() != QProcess::NotRunning) {
        m_app.terminate();
        if (!m_app.waitForFinished(10000)) {
            m_app.kill();
            m_app.waitForFinished(5000);
        }
    }
}

// The launch picture first, then the Webshare login with the user-name field focused.
void TestWalk::startShowsTheLaunchPictureThenTheLogin() {
    // Anything drawn on the black screen: the launch picture is dark but not black.
    QVERIFY(waitForScreen([](const QImage &image) { return walk::look::lit(image, image.rect()) > 0.01; }));
    keep("launch");
    QVERIFY2(!showsLogin(m_last), "the login came before the launch picture");
    QVERIFY(waitForScreen(&TestWalk::showsLogin));
    QVERIFY(QTest::qWaitFor([&] { return m_remote.focusWindowOf(m_app.processId()); }, 10000));
    keep("login");
}

// The sample account, typed with the remote's keyboard: name, Return, password, Return, Return on
// the button. The login goes to Webshare and the main screen takes the login's place.
void TestWalk::loginWithTheRemoteOpensTheMainScreen() {
    QVERIFY(m_remote.type(QStringLiteral("demo")));
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(m_remote.type(QStringLiteral("demo")));
    QVERIFY(m_remote.press(QStringList{QStringLiteral("Return"), QStringLiteral("Return")}));
    QVERIFY(waitForRequest(QStringLiteral("webshare"), "/api/login/"));
    QVERIFY(waitForScreen([](const QImage &image) { return !showsLogin(image); }));
    QCOMPARE(requests(QStringLiteral("webshare"), "/api/login/").size(), 1);
    // The main screen's first request goes to the catalogue once its rows exist; until then the
    // screen only has to have replaced the login.
    QTest::qWait(1000); // let the fade-in finish before the picture is taken
    m_last = grab();
    keep("main");
}

int main(int argc, char **argv) {
    walk::XServer server;
    if (!server.start()) {
        std::fputs("the walk needs Xvfb: could not start it\n", stderr);
        return 1;
    }
    qputenv("DISPLAY", server.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    TestWalk test(server.display());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_walk.moc"
