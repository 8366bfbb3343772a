// The whole app by remote: the real tavio executable on a private X server, against the sample
// services in this process, driven by key presses only. Each stop waits for what it should show,
// saves a screenshot (build/test-output/walk/NN-name.png) and checks a few things on it and in what
// the services were asked. A stop that fails ends the walk; the stops after it are skipped.
#include "tests/app/SampleRun.h"
#include "tests/app/WalkDisplay.h"
#include "tests/fakes/SampleCatalogue.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kStopTimeoutMs = 45000; // a loaded 2-core machine under the sanitizers is slow
// The app's start to its first screen, and a quit to the process's end (the player's and the QML
// scene's teardown, then the leak check): at a load of four per core each took over 30 s.
constexpr int kStartTimeoutMs = 120000;
constexpr int kQuitTimeoutMs = 180000;
// The trailer's first picture: the app's first media player starts GStreamer in the walk's new home,
// which builds its plugin registry there first, and then the clip's first frames are decoded and
// drawn in the 1920 x 1080 scene, where a loaded machine drops most of them as late; each
// screenshot of the wait takes a second or more there too.
constexpr int kFirstTrailerPictureTimeoutMs = 120000;

// The second row of the home rows, one row (361 px) lower.
const QRect kSecondRow = walk::shows::kFirstRow.translated(0, 361);
// The top left corner of the first card of the top row, where a title begun wears its badge.
const QRect kFirstCardBadge(108, 358, 44, 44);
// The pages under the tab bar.
const QRect kPageArea(0, 150, 1920, 930);
// The middle of the screen, where an alert shows its buttons.
const QRect kAlertArea(560, 300, 800, 600);
// The top of the screen, where the tab bar is unless a player covers it.
const QRect kTopBand(0, 0, 1920, 100);

} // namespace

class TestWalk : public QObject {
    Q_OBJECT

public:
    explicit TestWalk(QString display) : m_remote(display), m_display(std::move(display)) {}

private:
    walk::Remote m_remote;
    QString m_display;
    QTemporaryDir m_home;
    walk::SampleRun m_run;
    walk::Screen m_screen;
    QString m_shots;
    double m_stoppedAt = -1;   // where the first playback stopped (0..1)
    double m_resumedStop = -1; // where the second playback of the same title stopped
    QString m_show;            // the TV show the walk opens, and of it:
    QString m_season1;         // its first season,
    QString m_season2;         // its second
    QString m_episode;         // and the second's first episode
    QProcess m_app;
    QImage &m_last = m_screen.last;
    int m_stop = 0;
    bool m_broken = false;

    fakes::FakeService &service(const QString &name) { return m_run.service(name); }
    static QImage grab() { return walk::Screen::grab(); }
    bool waitForScreen(const std::function<bool(const QImage &)> &shows, int timeoutMs = kStopTimeoutMs) {
        return m_screen.waitFor(shows, timeoutMs);
    }
    bool waitForStill(int timeoutMs = 20000) { return m_screen.waitForStill(timeoutMs); }

    // Starts the app; its output goes on after what an earlier run of it wrote.
    bool startApp(QIODevice::OpenMode mode) {
        m_app.setProcessEnvironment(m_run.environment());
        m_app.setProcessChannelMode(QProcess::MergedChannels);
        m_app.setStandardOutputFile(QStringLiteral("%1/tavio-output.txt").arg(m_shots), mode);
        m_app.start(QString::fromLocal8Bit(qgetenv("TAVIO_APP")), {});
        return m_app.waitForStarted();
    }

    QList<fakes::RecordedRequest> requests(const QString &name, const QByteArray &prefix) {
        return m_run.requests(name, prefix);
    }
    bool waitForRequest(const QString &name, const QByteArray &prefix, int timeoutMs = kStopTimeoutMs) {
        return m_run.waitForRequest(name, prefix, timeoutMs);
    }

    // The ids the catalogue was asked for the children of, in order.
    QStringList parentsAsked() {
        QStringList ids;
        for (const fakes::RecordedRequest &request :
             requests(QStringLiteral("catalogue"), "/api/media/filter/parent")) {
            for (const auto &[key, value] : request.queryItems())
                if (key == QLatin1String("value"))
                    ids.append(value);
        }
        return ids;
    }
    bool waitForParentRequest(const QString &id) {
        return QTest::qWaitFor([&] { return parentsAsked().contains(id); }, kStopTimeoutMs);
    }
    // Takes the show whose seasons the catalogue was asked for, its seasons and the first episode
    // of the second, from the sample catalogue.
    bool findTheShowOpened() {
        const fakes::CatalogueRecords records = fakes::sampleCatalogue({}).records;
        const auto labels = [](const QJsonObject &record) {
            return record.value(QLatin1String("_source")).toObject().value(QLatin1String("info_labels")).toObject();
        };
        const auto parent = [](const QJsonObject &record) {
            return record.value(QLatin1String("_source")).toObject().value(QLatin1String("root_parent")).toString();
        };
        QSet<QString> shows;
        for (const QJsonObject &title : records.titles)
            if (labels(title).value(QLatin1String("mediatype")) == QLatin1String("tvshow"))
                shows.insert(title.value(QLatin1String("_id")).toString());
        if (!QTest::qWaitFor(
                [&] {
                    for (const QString &id : parentsAsked())
                        m_show = shows.contains(id) ? id : m_show;
                    return !m_show.isEmpty();
                },
                kStopTimeoutMs))
            return false;
        for (const QJsonObject &child : records.children) {
            if (parent(child) != m_show)
                continue;
            const QJsonObject l = labels(child);
            const QString id = child.value(QLatin1String("_id")).toString();
            const int season = l.value(QLatin1String("season")).toInt();
            const bool isSeason = l.value(QLatin1String("mediatype")) == QLatin1String("season");
            if (isSeason && season == 1)
                m_season1 = id;
            else if (isSeason && season == 2)
                m_season2 = id;
            else if (!isSeason && season == 2 && l.value(QLatin1String("episode")).toInt() == 1)
                m_episode = id;
        }
        return !m_season1.isEmpty() && !m_season2.isEmpty() && !m_episode.isEmpty();
    }

    // Webshare forgets every token it issued, as it does when a login expires.
    bool expireWebshareTokens() {
        QNetworkAccessManager nam;
        QNetworkRequest request(service(QStringLiteral("webshare")).url(QStringLiteral("/sample/expire_token/")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        std::unique_ptr<QNetworkReply> reply(nam.post(request, QByteArray()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        return finished.wait(10000) && reply->error() == QNetworkReply::NoError;
    }

    // Requests of a service whose raw path contains `part`.
    int requestsContaining(const QString &name, const QByteArray &part) {
        int n = 0;
        for (const fakes::RecordedRequest &request : service(name).requests())
            n += request.path().contains(part) ? 1 : 0;
        return n;
    }

    // What the app has written to its output so far.
    QString appOutput() const {
        QFile file(QStringLiteral("%1/tavio-output.txt").arg(m_shots));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Lines of the app's output so far that match `pattern`.
    int outputCount(const QRegularExpression &pattern) const {
        int n = 0;
        for (auto it = pattern.globalMatch(appOutput()); it.hasNext(); it.next())
            ++n;
        return n;
    }
    // Waits for the n-th line of the app's output matching `pattern` (n counted from 1); its match.
    QRegularExpressionMatch waitForOutput(const QRegularExpression &pattern, int n = 1) {
        QRegularExpressionMatch found;
        (void)QTest::qWaitFor(
            [&] {
                int seen = 0;
                for (auto it = pattern.globalMatch(appOutput()); it.hasNext();) {
                    found = it.next();
                    if (++seen == n)
                        return true;
                }
                found = QRegularExpressionMatch();
                return false;
            },
            kStopTimeoutMs);
        return found;
    }

    // Saves the last screenshot as the next stop's picture.
    void keep(const char *name) {
        const QString file =
            QStringLiteral("%1/%2-%3.png").arg(m_shots).arg(++m_stop, 2, 10, QLatin1Char('0')).arg(QLatin1String(name));
        QVERIFY2(m_last.save(file), qPrintable(file));
        qInfo("stop %d: %s", m_stop, qPrintable(file));
    }

    static bool showsLogin(const QImage &image) { return walk::shows::login(image); }
    // The focused Play button's face; empty when it is not on screen.
    static QRect playButton(const QImage &image) { return walk::shows::playButton(image); }
    static bool showsPlayFocused(const QImage &image) { return !playButton(image).isEmpty(); }
    // The line under the Play button that says where the title resumes (light grey text).
    static bool showsResumeLine(const QImage &image) {
        const QRect button = playButton(image);
        return !button.isEmpty() &&
               walk::look::share(image, QRect(button.left() - 60, button.bottom() + 6, button.width() + 120, 44),
                                 qRgb(191, 191, 191), 50) > 0.008;
    }
    // A focused settings row or button, white across the page: its height, 0 when there is none.
    static int focusedRowHeight(const QImage &image) { return walk::look::whiteBlock(image, kPageArea, 600).height(); }
    static bool showsStreamSheet(const QImage &image) { return walk::shows::streamSheet(image); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void startShowsTheLaunchPictureThenTheLogin();
    void aRefusedPasswordKeepsTheLogin();
    void loginWithTheRemoteOpensTheMainScreen();
    void homeRowsShowArtworkAndAFocusedCard();
    void aCardOpensItsTitlePage();
    void theTrailerPlaysFromTheSampleVideoSite();
    void playChoosesAStreamAndTheVideoPlays();
    void rightStepsForward();
    void menuLeavesThePlayerAndTheTitleShowsWhereItStopped();
    void playAgainResumesWhereItStopped();
    void theHomeCardWearsTheWatchMark();
    void aHeldSelectOpensTheMenuAndNothingElse();
    void aTvShowOpensWithItsSeasonsAndEpisodes();
    void anEpisodeOfTheSecondSeasonPlays();
    void aRestartKeepsTheLoginAndTheProgress();
    void playAfterTheRestartRenewsTheLoginAndResumes();
    void settingsOpenTheWebshareAccount();
    void logoutReturnsToTheLogin();
};

void TestWalk::initTestCase() {
    QVERIFY(m_home.isValid());
    m_shots = QStringLiteral(TAVIO_BINARY_DIR "/test-output/walk");
    QDir(m_shots).removeRecursively();
    QVERIFY(QDir().mkpath(m_shots));
    QVERIFY(m_run.start(m_home.path(), m_display));
    QVERIFY2(startApp(QIODevice::Truncate), qPrintable(m_app.errorString()));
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
    QVERIFY(waitForScreen([](const QImage &image) { return walk::look::lit(image, image.rect()) > 0.01; },
                          kStartTimeoutMs));
    keep("launch");
    QVERIFY2(!showsLogin(m_last), "the login came before the launch picture");
    QVERIFY(waitForScreen(&TestWalk::showsLogin, kStartTimeoutMs));
    QVERIFY(QTest::qWaitFor([&] { return m_remote.focusWindowOf(m_app.processId()); }, kStopTimeoutMs));
    keep("login");
}

// The sample account's name with a wrong password, typed with the remote's keyboard: name, Return,
// password, Return, Return on the button. Webshare refuses it; the error alert says so over the
// login, which stays.
void TestWalk::aRefusedPasswordKeepsTheLogin() {
    QVERIFY(m_remote.type(QStringLiteral("demo")));
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(m_remote.type(QStringLiteral("wrong")));
    QVERIFY(m_remote.press(QStringList{QStringLiteral("Return"), QStringLiteral("Return")}));
    QVERIFY(waitForRequest(QStringLiteral("webshare"), "/api/login/"));
    // The alert's button has the focus.
    QVERIFY(waitForScreen([](const QImage &image) {
        const QRect button = walk::look::whiteBlock(image, kAlertArea, 150);
        return button.width() < 700 && button.height() >= 40 && button.height() <= 100;
    }));
    QVERIFY(waitForStill());
    keep("login-refused");
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(waitForScreen([](const QImage &image) {
        return showsLogin(image) && walk::look::whiteBlock(image, kAlertArea, 150).height() < 40;
    }));
    QCOMPARE(requests(QStringLiteral("webshare"), "/api/login/").size(), 1);
}

// The password mended: the focus is back on the form with both texts kept; up to the password,
// delete it, type the right one, Return, Return on the button. The login goes to Webshare and the
// main screen takes the login's place.
void TestWalk::loginWithTheRemoteOpensTheMainScreen() {
    QVERIFY(m_remote.press(QStringLiteral("Up")));
    QVERIFY(m_remote.press(QStringLiteral("BackSpace"), 5));
    QVERIFY(m_remote.type(QStringLiteral("demo")));
    QVERIFY(m_remote.press(QStringList{QStringLiteral("Return"), QStringLiteral("Return")}));
    QVERIFY(QTest::qWaitFor([&] { return requests(QStringLiteral("webshare"), "/api/login/").size() == 2; },
                            kStopTimeoutMs));
    QVERIFY(waitForScreen([](const QImage &image) { return !showsLogin(image); }));
}

// The movies tab opens: its rows ask the catalogue for pages, the first row's cards show their
// artwork from the picture host, and one card wears the focus outline.
void TestWalk::homeRowsShowArtworkAndAFocusedCard() {
    QVERIFY(waitForRequest(QStringLiteral("catalogue"), "/api/media/filter/"));
    QVERIFY(waitForScreen(&walk::shows::homeRows));
    QVERIFY(!requests(QStringLiteral("images"), "/artworks.thetvdb.com/").isEmpty());
    QVERIFY(waitForStill());
    keep("home");
}

// Select on the focused card opens its title page with the Play button focused.
void TestWalk::aCardOpensItsTitlePage() {
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(waitForScreen([](const QImage &image) {
        return showsPlayFocused(image) && walk::look::outlineColumns(image, walk::shows::kFirstRow) == 0;
    }));
    QVERIFY(waitForStill());
    keep("title");
}

// Right to the trailer button, Select: the extractor reads the sample video site's watch page and
// the trailer player shows the clip; Menu closes it, and left goes back to Play.
void TestWalk::theTrailerPlaysFromTheSampleVideoSite() {
    QVERIFY(m_remote.press(QStringList{QStringLiteral("Right"), QStringLiteral("Return")}));
    QVERIFY(waitForRequest(QStringLiteral("youtube"), "/watch"));
    QVERIFY(waitForOutput(QRegularExpression(QStringLiteral("VideoURL: "))).hasMatch());
    // The trailer's player asks the sample media service for the clip...
    QVERIFY(waitForRequest(QStringLiteral("media"), "/range/"));
    // ... and shows it over the whole screen, where the tab bar was too.
    QVERIFY(waitForScreen(
        [](const QImage &image) { return walk::shows::picture(image) && walk::look::hues(image, kTopBand) >= 4; },
        kFirstTrailerPictureTimeoutMs));
    keep("trailer");
    QVERIFY(m_remote.press(QStringLiteral("Escape")));
    // The moving clip gone, the page is still again, the focus on the trailer button beside Play.
    QVERIFY(waitForStill());
    QVERIFY(!showsPlayFocused(m_last));
    QVERIFY(m_remote.press(QStringLiteral("Left")));
    QVERIFY(waitForScreen(&TestWalk::showsPlayFocused));
}

// Play opens the stream sheet; select on the first stream asks Webshare for its file link and the
// player shows the clip's moving, many-coloured picture.
void TestWalk::playChoosesAStreamAndTheVideoPlays() {
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(waitForScreen(&TestWalk::showsStreamSheet));
    QVERIFY(requestsContaining(QStringLiteral("catalogue"), "/streams") > 0);
    QVERIFY(waitForStill());
    keep("streams");
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(waitForRequest(QStringLiteral("webshare"), "/api/file_link/"));
    QVERIFY(waitForRequest(QStringLiteral("webshare"), "/range/"));
    QVERIFY(waitForScreen(&walk::shows::picture));
    keep("player");
}

// Right steps a minute forward: the transport bar shows the step's target and the minute beside an
// arrow, then the player jumps and the bar leaves the picture.
void TestWalk::rightStepsForward() {
    QVERIFY(m_remote.press(QStringLiteral("Right")));
    QVERIFY(waitForScreen(&walk::shows::transportBar));
    keep("step");
    QVERIFY(waitForScreen(&walk::shows::pictureAlone));
}

// Menu stops the player: the position past the step is handed back, and the title page shows
// "Continue" with where it resumes, the Play button focused again.
void TestWalk::menuLeavesThePlayerAndTheTitleShowsWhereItStopped() {
    QVERIFY(m_remote.press(QStringLiteral("Escape")));
    const QRegularExpressionMatch finished =
        waitForOutput(QRegularExpression(QStringLiteral("Finished with position: ([0-9.]+)")));
    QVERIFY(finished.hasMatch());
    m_stoppedAt = finished.captured(1).toDouble();
    // A minute into the two-minute clip at least.
    QVERIFY2(m_stoppedAt >= 0.45 && m_stoppedAt < 0.95, qPrintable(finished.captured(1)));
    QVERIFY(waitForScreen(&TestWalk::showsResumeLine));
    QVERIFY(waitForStill());
    keep("continue");
}

// Play again, the same stream: the player starts where the first playback stopped.
void TestWalk::playAgainResumesWhereItStopped() {
    QVERIFY(m_stoppedAt > 0);
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(waitForScreen(&TestWalk::showsStreamSheet));
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    const QRegularExpressionMatch loaded = waitForOutput(QRegularExpression(QStringLiteral("Load position ([0-9.]+)")));
    QVERIFY(loaded.hasMatch());
    QVERIFY2(qAbs(loaded.captured(1).toDouble() - m_stoppedAt) < 0.01, qPrintable(loaded.captured(1)));
    QVERIFY(waitForScreen(&walk::shows::picture));
    keep("resumed");
}

// Menu leaves the player, Menu again the title page: the row of titles begun now comes first, its
// card wearing the mark of a title begun, and the focus is still on the card that was left, one row
// lower.
void TestWalk::theHomeCardWearsTheWatchMark() {
    QVERIFY(m_remote.press(QStringLiteral("Escape")));
    const QRegularExpressionMatch finished =
        waitForOutput(QRegularExpression(QStringLiteral("Finished with position: ([0-9.]+)")), 2);
    QVERIFY(finished.hasMatch());
    m_resumedStop = finished.captured(1).toDouble();
    QVERIFY(waitForScreen(&TestWalk::showsPlayFocused));
    QVERIFY(m_remote.press(QStringLiteral("Escape")));
    QVERIFY(waitForScreen([](const QImage &image) {
        return walk::look::outlineColumns(image, kSecondRow) >= 2 && !showsPlayFocused(image);
    }));
    QVERIFY(waitForStill());
    keep("marked");
    QCOMPARE(walk::look::outlineColumns(m_last, walk::shows::kFirstRow), 0);
    QVERIFY(walk::look::share(m_last, kFirstCardBadge, qRgb(255, 255, 255), 20) > 0.25);
}

// Select held on the focused card, the server's key repeat and all: the title's menu opens and
// nothing else happens. Menu closes it, and the rows are as they were: no record removed or marked,
// no title page, no play.
void TestWalk::aHeldSelectOpensTheMenuAndNothingElse() {
    // Samples of the two rows that differ between two screens, beyond a few pixels of anti-aliasing.
    const QRect rows = walk::shows::kFirstRow.united(kSecondRow);
    const int tolerance = rows.width() * rows.height() / 4 / 200;
    const auto changedRows = [rows](const QImage &a, const QImage &b) {
        int changed = 0;
        for (int y = rows.top(); y <= rows.bottom(); y += 2) {
            for (int x = rows.left(); x <= rows.right(); x += 2)
                changed += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40 ? 1 : 0;
        }
        return changed;
    };
    // The rows at rest: unchanged through a second wait for stillness, as a loaded machine can stall
    // the app past one wait's span in the middle of a fade-in.
    QImage before = m_last;
    for (int tries = 0; tries < 5; ++tries) {
        QVERIFY(waitForStill());
        if (changedRows(before, m_last) < tolerance)
            break;
        before = m_last;
    }
    const int streamLists = requestsContaining(QStringLiteral("catalogue"), "/streams");
    QVERIFY(m_remote.hold(QStringLiteral("Return"), 1500));
    // The menu's focused entry, white in the middle of the screen.
    QVERIFY(waitForScreen([](const QImage &image) {
        const QRect entry = walk::look::whiteBlock(image, kAlertArea, 150);
        return entry.height() >= 40 && entry.height() <= 120;
    }));
    QVERIFY(waitForStill());
    keep("held-select");
    QVERIFY(m_remote.press(QStringLiteral("Escape")));
    // The rows as before.
    int changed = -1;
    QVERIFY2(waitForScreen([&](const QImage &image) {
                 changed = changedRows(before, image);
                 return walk::look::whiteBlock(image, kAlertArea, 150).height() < 40 && changed < tolerance;
             }),
             qPrintable(QString::number(changed)));
    // And they stay so.
    QVERIFY(waitForStill());
    QVERIFY2(changedRows(before, m_last) < tolerance, qPrintable(QString::number(changedRows(before, m_last))));
    QCOMPARE(requestsContaining(QStringLiteral("catalogue"), "/streams"), streamLists);
}

// Menu to the tab bar, right to the TV shows, down into their rows: the first card is the show of
// two seasons. Its page asks for the seasons and, the first one chosen, for its episodes.
void TestWalk::aTvShowOpensWithItsSeasonsAndEpisodes() {
    QVERIFY(m_remote.press(QStringLiteral("Escape")));
    QVERIFY(m_remote.press(QStringLiteral("Right")));
    QVERIFY(waitForRequest(QStringLiteral("catalogue"), "/api/media/filter/", kStopTimeoutMs));
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const fakes::RecordedRequest &request : requests(QStringLiteral("catalogue"), "/api/media/filter/"))
                if (request.query().contains("type=tvshow"))
                    return true;
            return false;
        },
        kStopTimeoutMs));
    QVERIFY(m_remote.press(QStringLiteral("Down")));
    QVERIFY(waitForScreen(&walk::shows::homeRows));
    QVERIFY(waitForStill());
    keep("tv-shows");
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(findTheShowOpened());
    QVERIFY(waitForParentRequest(m_season1));
    QVERIFY(waitForScreen(&TestWalk::showsPlayFocused));
    QVERIFY(waitForStill());
    keep("show");
}

// Down to the first season's episodes, down again to the seasons, right to the second, Select: its
// episodes come; up to them, Select on the first opens the stream sheet for that episode, and the
// clip plays; Menu leaves the player and the episode's progress is kept.
void TestWalk::anEpisodeOfTheSecondSeasonPlays() {
    QVERIFY(m_remote.press(QStringLiteral("Down")));
    QVERIFY(waitForStill());
    keep("episodes");
    QVERIFY(m_remote.press(QStringLiteral("Down")));
    QVERIFY(waitForStill());
    keep("seasons");
    QVERIFY(m_remote.press(QStringList{QStringLiteral("Right"), QStringLiteral("Return")}));
    QVERIFY(waitForParentRequest(m_season2));
    QVERIFY(waitForStill());
    keep("season-2");
    QVERIFY(m_remote.press(QStringLiteral("Up")));
    QVERIFY(waitForStill());
    keep("season-2-episodes");
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(waitForScreen(&TestWalk::showsStreamSheet));
    QVERIFY(waitForRequest(QStringLiteral("catalogue"), "/api/media/" + m_episode.toLatin1() + "/streams"));
    const int links = requests(QStringLiteral("webshare"), "/api/file_link/").size();
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(QTest::qWaitFor([&] { return requests(QStringLiteral("webshare"), "/api/file_link/").size() > links; },
                            kStopTimeoutMs));
    QVERIFY(waitForScreen(&walk::shows::picture));
    keep("episode-player");
    QVERIFY(m_remote.press(QStringLiteral("Escape")));
    QVERIFY(waitForOutput(QRegularExpression(QStringLiteral("Finished with position: ")), 3).hasMatch());
    QVERIFY(waitForStill());
    keep("episode-begun");
}

// The app quits as a viewer in a terminal quits it (Ctrl+C), Webshare expires the login's token
// meanwhile, and the app starts again on the same data: the launch picture, then the main screen at
// once, the login kept in the keyring with no new login, and the title begun first in its watched
// row, wearing its mark.
void TestWalk::aRestartKeepsTheLoginAndTheProgress() {
    ::kill(pid_t(m_app.processId()), SIGINT);
    QVERIFY(m_app.waitForFinished(kQuitTimeoutMs));
    QVERIFY(expireWebshareTokens());
    const int logins = requests(QStringLiteral("webshare"), "/api/login/").size();
    QVERIFY2(startApp(QIODevice::Append), qPrintable(m_app.errorString()));
    QVERIFY(waitForScreen([](const QImage &image) { return walk::look::lit(image, image.rect()) > 0.01; },
                          kStartTimeoutMs));
    QVERIFY(QTest::qWaitFor([&] { return m_remote.focusWindowOf(m_app.processId()); }, kStopTimeoutMs));
    QVERIFY(waitForScreen(&walk::shows::homeRows, kStartTimeoutMs));
    QVERIFY(waitForStill());
    keep("restarted");
    QVERIFY(!showsLogin(m_last));
    QCOMPARE(requests(QStringLiteral("webshare"), "/api/login/").size(), logins);
    QVERIFY(walk::look::share(m_last, kFirstCardBadge, qRgb(255, 255, 255), 20) > 0.25);
}

// Its page says where it stopped before the restart; Play, the stream: Webshare refuses the expired
// token, the app logs in again with the kept login, and the player starts where it stopped.
void TestWalk::playAfterTheRestartRenewsTheLoginAndResumes() {
    QVERIFY(m_resumedStop > 0);
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(waitForScreen(&TestWalk::showsResumeLine));
    QVERIFY(waitForStill());
    keep("continue-after-restart");
    const QRegularExpression load(QStringLiteral("Load position ([0-9.]+)"));
    const int loads = outputCount(load);
    const int logins = requests(QStringLiteral("webshare"), "/api/login/").size();
    const int links = requests(QStringLiteral("webshare"), "/api/file_link/").size();
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(waitForScreen(&TestWalk::showsStreamSheet));
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(QTest::qWaitFor([&] { return requests(QStringLiteral("webshare"), "/api/login/").size() == logins + 1; },
                            kStopTimeoutMs));
    QVERIFY(QTest::qWaitFor([&] { return requests(QStringLiteral("webshare"), "/api/file_link/").size() == links + 2; },
                            kStopTimeoutMs));
    const QRegularExpressionMatch loaded = waitForOutput(load, loads + 1);
    QVERIFY(loaded.hasMatch());
    QVERIFY2(qAbs(loaded.captured(1).toDouble() - m_resumedStop) < 0.01, qPrintable(loaded.captured(1)));
    QVERIFY(waitForScreen(&walk::shows::picture));
    keep("resumed-after-restart");
    QVERIFY(m_remote.press(QStringLiteral("Escape")));
    QVERIFY(waitForOutput(QRegularExpression(QStringLiteral("Finished with position: ")), 4).hasMatch());
    QVERIFY(waitForScreen(&TestWalk::showsPlayFocused));
    QVERIFY(m_remote.press(QStringLiteral("Escape")));
    QVERIFY(waitForScreen([](const QImage &image) {
        return walk::look::outlineColumns(image, walk::shows::kFirstRow) >= 2 && !showsPlayFocused(image);
    }));
}

// Menu puts the focus on the tab bar; right along it to the settings tab, down into it, down to
// the Webshare account, which asks Webshare for the account's data.
void TestWalk::settingsOpenTheWebshareAccount() {
    QVERIFY(m_remote.press(QStringLiteral("Escape")));
    QVERIFY(m_remote.press(QStringLiteral("Right"), 3));
    QVERIFY(m_remote.press(QStringLiteral("Down")));
    // The first row of the settings has the focus.
    QVERIFY(waitForScreen([](const QImage &image) {
        const int height = focusedRowHeight(image);
        return height >= 60 && height <= 100;
    }));
    QVERIFY(waitForStill());
    keep("settings");
    QVERIFY(m_remote.press(QStringList{QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
    QVERIFY(waitForRequest(QStringLiteral("webshare"), "/api/user_data/"));
    // The logout button, lower than a row, has the focus.
    QVERIFY(waitForScreen([](const QImage &image) {
        const int height = focusedRowHeight(image);
        return height >= 40 && height < 60;
    }));
    QVERIFY(waitForStill());
    keep("account");
}

// Logout asks first, with the focus on "Cancel": one more Select keeps the login. Confirmed, Webshare
// hears of it and the login screen takes the tabs' place.
void TestWalk::logoutReturnsToTheLogin() {
    // The alert's right-hand button, "Cancel", has the focus; nothing behind it does.
    const auto showsAlertOnCancel = [](const QImage &image) {
        const QRect button = walk::look::whiteBlock(image, kAlertArea, 150);
        return button.width() < 700 && button.height() >= 40 && button.height() <= 100 &&
               button.center().x() > kAlertArea.center().x() && focusedRowHeight(image) == 0;
    };
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(waitForScreen(showsAlertOnCancel));
    QVERIFY(waitForStill());
    keep("logout");
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    // Back on the account page, its logout button (wider than any alert button) focused again: still
    // logged in.
    QVERIFY(waitForScreen([](const QImage &image) {
        const int height = focusedRowHeight(image);
        return height >= 40 && height < 60;
    }));
    QCOMPARE(requestsContaining(QStringLiteral("webshare"), "/api/logout/"), 0);
    QVERIFY(m_remote.press(QStringLiteral("Return")));
    QVERIFY(waitForScreen(showsAlertOnCancel));
    QVERIFY(m_remote.press(QStringList{QStringLiteral("Left"), QStringLiteral("Return")}));
    QVERIFY(waitForRequest(QStringLiteral("webshare"), "/api/logout/"));
    QVERIFY(waitForScreen(&TestWalk::showsLogin));
    keep("login-again");
}

int main(int argc, char **argv) {
    return walk::execOnXServer(argc, argv, [](const QString &display) { return std::make_unique<TestWalk>(display); });
}

#include "tst_walk.moc"
