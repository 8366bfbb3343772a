/*
 * Sets up what the driven app runs against, and watches its screen. SampleRun::start() makes a
 * clip, starts each sample service on a ServerThread, and writes an INI file with their base URLs.
 * Only after all of that does it build the environment that environment() returns. Screen polls
 * whole-screen grabs inside QTest::qWaitFor, at most once per kGrabIntervalMs, and keeps the
 * newest one in last.
 */
#include "tests/app/SampleRun.h"

#include "tests/fakes/FakeGitLab.h"
#include "tests/fakes/SampleServices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace walk {

bool SampleRun::start(const QString &home, const QString &display) {
    const QString media = home + QStringLiteral("/media");
    // The first step that fails ends the start, and the environment stays unset.
    if (!QDir().mkpath(media) || !makeClip(media + QStringLiteral("/walk.mp4")) || !startServices(media))
        return false;
    const QString config = home + QStringLiteral("/tavio.ini");
    if (!writeConfiguration(config))
        return false;
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("DISPLAY"), display);
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_environment.insert(QStringLiteral("TAVIO_CONFIG"), config);
    m_environment.insert(QStringLiteral("TAVIO_FULLSCREEN"), QStringLiteral("1"));
    m_environment.insert(QStringLiteral("TAVIO_LANGUAGES"), QStringLiteral("en"));
    // These folders put the app's settings, data and cache under home, which is where
    // DrivenApp::history() looks.
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    // The app's leaks at a hard stop are not these tests' subject.
    m_environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return true;
}

// Two minutes of a moving, colourful test pattern with a tone.
bool SampleRun::makeClip(const QString &path) const {
    QProcess ffmpeg;
    // A 25 fps source with -g 25 gives one keyframe a second. +faststart puts the index at the
    // file's head.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error",      "-y",
                  "-f",           "lavfi",     "-i",         "testsrc2=size=480x270:rate=25:duration=120",
                  "-f",           "lavfi",     "-i",         "sine=frequency=440:sample_rate=22050:duration=120",
                  "-c:v",         "libx264",   "-preset",    "ultrafast",
                  "-pix_fmt",     "yuv420p",   "-g",         "25",
                  "-b:v",         "250k",      "-c:a",       "aac",
                  "-ac",          "1",         "-b:a",       "32k",
                  "-shortest",    "-movflags", "+faststart", path});
    // A timeout, a crash or a non-zero exit all count as failure.
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

bool SampleRun::startServices(const QString &mediaDir) {
    fakes::SampleOptions options;
    options.mediaDir = mediaDir;
    for (const fakes::SampleService &sample : fakes::sampleServices()) {
        auto server = std::make_unique<fakes::ServerThread>();
        // One server that cannot listen fails the whole start. Servers already made stay in
        // m_servers.
        if (!server->isListening())
            return false;
        m_services.insert(sample.name, &server->service());
        options.baseUrls.insert(sample.name, server->baseUrl());
        m_servers.push_back(std::move(server));
    }
    // This is a second pass because each setup receives options holding every service's base URL,
    // and those are known only once all servers are up.
    for (const fakes::SampleService &sample : fakes::sampleServices()) {
        if (sample.name == QLatin1String("gitlab")) {
            // No newer release: the update notice would stand in the way.
            fakes::FakeGitLab gitLab(service(sample.name));
            gitLab.setReleases("[" +
                               fakes::FakeGitLab::release(QStringLiteral("v1.0.0"), QStringLiteral("Tavio 1.0.0"),
                                                          QStringLiteral("The first release.")) +
                               "]");
            continue;
        }
        sample.setup(service(sample.name), options);
    }
    return true;
}

bool SampleRun::writeConfiguration(const QString &path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QByteArray text = "[services]\n";
    for (auto it = m_services.cbegin(); it != m_services.cend(); ++it)
        text += it.key().toUtf8() + '=' + it.value()->baseUrl().toString().toUtf8() + '\n';
    // Each key is split at its first slash into a section and a name. For example, key a/b with
    // value c writes "[a]" then "b=c", with a section header for every setting.
    for (const auto &[key, value] : fakes::sampleSettings())
        text += '[' + key.section(QLatin1Char('/'), 0, 0).toUtf8() + "]\n" + key.section(QLatin1Char('/'), 1).toUtf8() +
                '=' + value.toUtf8() + '\n';
    // A short write counts as failure.
    return file.write(text) == text.size();
}

QList<fakes::RecordedRequest> SampleRun::requests(const QString &name, const QByteArray &prefix) {
    QList<fakes::RecordedRequest> out;
    for (const fakes::RecordedRequest &request : service(name).requests()) {
        if (request.path().startsWith(prefix))
            out.append(request);
    }
    return out;
}

bool SampleRun::waitForRequest(const QString &name, const QByteArray &prefix, int timeoutMs) {
    return QTest::qWaitFor([&] { return !requests(name, prefix).isEmpty(); }, timeoutMs);
}

QImage Screen::grab() {
    // Window 0 grabs the whole screen of the test's X server. RGB32 is needed because the look
    // functions read scanlines as QRgb.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

namespace {

// A full-screen grab costs the X server and this process about what a frame costs the app; grabbed
// back to back, on a loaded machine they take that time from the app being waited for.
constexpr qint64 kGrabIntervalMs = 100;

// Whether the next grab is due, and if so, starts the next interval.
bool grabDue(QElapsedTimer &sinceGrab) {
    // An invalid timer means no grab has happened yet, so the first check grabs at once.
    if (sinceGrab.isValid() && sinceGrab.elapsed() < kGrabIntervalMs)
        return false;
    sinceGrab.start();
    return true;
}

} // namespace

bool Screen::waitFor(const std::function<bool(const QImage &)> &shows, int timeoutMs) {
    QElapsedTimer sinceGrab;
    return QTest::qWaitFor(
        [&] {
            if (!grabDue(sinceGrab))
                return false;
            last = grab();
            return shows(last);
        },
        timeoutMs);
}

bool Screen::waitForStill(int timeoutMs) {
    // This first grab is the baseline, and sinceGrab starts now so the next grab waits a full
    // interval.
    QImage previous = grab();
    int same = 0;
    QElapsedTimer unchanged;
    unchanged.start();
    QElapsedTimer sinceGrab;
    sinceGrab.start();
    return QTest::qWaitFor(
        [&] {
            if (!grabDue(sinceGrab))
                return false;
            last = grab();
            if (last != previous)
                unchanged.restart();
            same = last == previous ? same + 1 : 0;
            previous = last;
            // Both conditions are needed. Two equal grabs alone take only 0.2 s at 100 ms apart,
            // and on a slow machine 1.5 s may pass with a single grab. For example, after a change
            // seen at one grab, with grabs every 100 ms, the sixteenth grab after it succeeds: 1.6
            // s elapsed, with same at 16.
            return same >= 2 && unchanged.elapsed() > 1500;
        },
        timeoutMs);
}

} // namespace walk
