// The title page's play road against the fake catalogue and Webshare at a fixed latency, with the
// real keychain and real libVLC: (1) Play pressed to the stream sheet filled on screen, beside the
// catalogue's own answer time for the stream list (its latency plus a bare loopback GET of the same
// answer); (2) a stream pressed to its first picture on screen, beside the Webshare link's own
// answer time (latency plus a bare loopback POST) plus libVLC's own play-to-first-picture on the same
// link. Aim for both: within 1.2 x the floor plus one frame (16.7 ms). For (2) it also prints where
// the time goes: the link asked at the fake, the page turning to the player, the player's screen
// built, the media asked at the fake, libVLC opening, the first picture in the sink and on screen.
// TAVIO_BENCH_DETAIL_ROUNDS sets the rounds (default 7). It runs at 100 and at 300 ms latency, or
// only at TAVIO_BENCH_DETAIL_LATENCY_MS when that is set. (3) A trailer lookup's end beside 200 and then
// 2,000 other sleeping processes (TAVIO_BENCH_LOOKUP_END_FEWER, TAVIO_BENCH_LOOKUP_END_OTHERS): the
// longest the GUI thread is kept from its event loop from the end until everything the stand-in
// extractor started is gone, and the most CPU one of its turns used meanwhile, beside one bare walk
// over /proc in the same run. Aims, on CPU rather than the clock, which a loaded machine's preemptions
// set: the end does not grow with the machine's processes (from the fewer to the others, its turn
// grows by at most a tenth of a walk's growth), and no turn of it takes a frame (16.7 ms).
// TAVIO_BENCH_LOOKUP_END_ROUNDS sets its rounds (default 5).
#include "Tavio_tvOS/detail/ShowDetailViewModel.h"
#include "Tavio_tvOS/player/LibVLCMediaPlayer.h"
#include "Tavio_tvOS/player/VLCInstance.h"
#include "bench/BenchFigures.h"
#include "bench/LibVLCFirstPicture.h"
#include "platform/ChildProcess.h"
#include "platform/Config.h"
#include "platform/YouTubeExtractor.h"
#include "platform/testing/Recorder.h"
#include "tests/WSKit/WebshareFixture.h"
#include "tests/detail/DetailFixture.h"
#include "tests/detail/HeldExtractor.h"
#include "tests/detail/TitlePageWindow.h"
#include "tests/fakes/FakeCatalogue.h"
#include "tests/fakes/FakeWebshare.h"
#include "tests/fakes/ServerThread.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>
#include <QVideoSink>

#include <atomic>
#include <chrono>
#include <memory>

#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace tavio;
using bench::envInt;
using bench::median;
using detailtest::fixtureTitle;
using fakes::FakeCatalogue;
using platform::testing::Recorder;

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

double ms(const QElapsedTimer &timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// A monotonic clock any thread may read: the fake service notes its requests on its own thread.
qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The first moment something happened in a round, in nanoseconds of nowNs(); -1 while it has not.
struct Moment {
    std::atomic<qint64> at{-1};
    void mark() {
        qint64 none = -1;
        at.compare_exchange_strong(none, nowNs());
    }
    void clear() { at = -1; }
    bool seen() const { return at.load() >= 0; }
    double msAfter(qint64 start) const { return seen() ? double(at.load() - start) / 1e6 : -1; }
};

// Milliseconds for one loopback request and its whole answer; the body goes to `body` when given.
double timedRequest(QNetworkAccessManager &network, const QUrl &url, const QByteArray &post = {},
                    QByteArray *body = nullptr) {
    QNetworkRequest request(url);
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = nullptr;
    if (post.isNull()) {
        reply = network.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = network.post(request, post);
    }
    while (!reply->isFinished() && timer.elapsed() < 10000)
        QTest::qWait(0);
    const double took = ms(timer);
    if (body)
        *body = reply->readAll();
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError ? took : -1;
}

// The CPU time this thread has used, in nanoseconds: what it did, whatever the machine's load took
// from it meanwhile.
qint64 threadCpuNs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A span of this thread in milliseconds: as the clock on the wall saw it, and the CPU it used.
struct Span {
    double wall = 0;
    double cpu = 0;
};

// A trailer lookup's end, over its rounds: the GUI thread's longest stop and most CPU in one turn from
// each end until its tree is gone, and before each end; each round's most CPU in one turn; one bare
// walk over /proc (median) and the processes it saw.
struct LookupEnd {
    bool valid = false;
    Span longest;
    Span idle;
    QList<double> roundCpus;
    Span walk;
    int seen = 0;
};

// One bare walk over /proc: every process's status line read once, as a look at all the machine's
// processes must at least do. The processes seen go to `count`.
Span walkOverProc(int *count) {
    QElapsedTimer timer;
    timer.start();
    const qint64 cpu = threadCpuNs();
    *count = 0;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return {-1, -1};
    char buffer[1024];
    while (const dirent *entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const QByteArray path = QByteArray("/proc/") + entry->d_name + "/stat";
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::read(fd, buffer, sizeof buffer) > 0)
            ++*count;
        ::close(fd);
    }
    ::closedir(proc);
    return {ms(timer), double(threadCpuNs() - cpu) / 1e6};
}

// The children of `pid` as its main thread lists them.
int childCount(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().split(' ').count() - 1) : -1;
}

} // namespace

class BenchDetail : public QObject {
    Q_OBJECT

    fakes::ServerThread m_server;
    std::unique_ptr<FakeCatalogue> m_catalogue;
    std::unique_ptr<fakes::FakeWebshare> m_webshare;
    detailtest::AppEnv m_env;
    detailtest::TitlePageWindow m_ui;

    // The road from a stream pressed to its first picture, one round at a time.
    QByteArray m_mediaPath;
    Moment m_linkAsked, m_mediaAsked, m_toPlayer, m_screenBuilt, m_opening, m_playing, m_inSink, m_drawn;

    bool openTitle(const char *id) {
        std::unique_ptr<RoutedScreen> screen = RouteFactory::view(Route::movieDetail(fixtureTitle(id), m_env.appData));
        auto *page = screen ? qobject_cast<ShowDetailViewModel *>(screen->viewModel()) : nullptr;
        if (!page)
            return false;
        // Before the page's own handler: the moment the link's answer turns the page to the player.
        connect(page, &ShowDetailViewModel::modalViewStateChanged, this, [this, page] {
            if (page->modal() == ShowDetailViewModel::Player)
                m_toPlayer.mark();
        });
        if (!m_ui.open(std::move(screen)))
            return false;
        // After it: the player's screen is built and shown.
        connect(page, &ShowDetailViewModel::modalViewStateChanged, this, [this, page] {
            if (page->modal() != ShowDetailViewModel::Player || m_screenBuilt.seen())
                return;
            m_screenBuilt.mark();
            VLCMediaPlayer *player = this->player();
            if (!player)
                return;
            connect(player, &VLCMediaPlayer::stateChanged, this, [this, player] {
                if (player->state() == VLCMediaPlayer::State::opening)
                    m_opening.mark();
                else if (player->state() == VLCMediaPlayer::State::playing)
                    m_playing.mark();
            });
            if (QVideoSink *sink = player->drawable())
                connect(sink, &QVideoSink::videoFrameChanged, this, [this] { m_inSink.mark(); });
        });
        return QTest::qWaitFor([&] { return m_ui.item("playButton") && m_ui.item("playButton")->hasActiveFocus(); },
                               10000);
    }
    VLCMediaPlayer *player() const { return m_ui.player(); }
    void press(Qt::Key key) {
        if (!m_ui.press(key))
            qWarning("the window is not active");
    }

private Q_SLOTS:
    void initTestCase() {
        VLCInstance::setArguments({QStringLiteral("--aout=dummy")});
        QVERIFY(m_server.isListening());
        fakes::FakeService &service = m_server.service();
        m_catalogue = std::make_unique<FakeCatalogue>(service);
        m_catalogue->setStreamIdent(QStringLiteral("clip"));
        m_webshare = std::make_unique<fakes::FakeWebshare>(service);
        m_webshare->addAccount({wstest::kName, wstest::kEmail, QStringLiteral("Ab3.xY/9"), wstest::kHash});
        QFile clip(QStringLiteral(TAVIO_BENCH_MEDIA_DIR "/clip-5s.mp4"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        m_webshare->addFile(QStringLiteral("clip"), QStringLiteral("clip.mp4"), clip.readAll());
        m_mediaPath = QUrl(m_webshare->linkFor(QStringLiteral("clip"))).path(QUrl::FullyEncoded).toUtf8();
        // Noted on the service's thread as each request comes in.
        connect(
            &service, &fakes::FakeService::requestReceived, this,
            [this](const fakes::RecordedRequest &request) {
                if (request.path() == fakes::FakeWebshare::kFileLink)
                    m_linkAsked.mark();
                else if (request.path() == m_mediaPath)
                    m_mediaAsked.mark();
            },
            Qt::DirectConnection);
        m_env.start(m_server.baseUrl());
        platform::Config::setForTesting(QStringLiteral("services/webshare"), m_server.baseUrl().toString());
        platform::Config::setForTesting(QStringLiteral("services/csfd"), m_server.baseUrl().toString());
        Recorder<bool> login(m_env.appData->webshare->connect(wstest::kName, wstest::kPassword, true));
        QVERIFY(login.wait(10000));
        QCOMPARE(login.values(), QList<bool>{true});
        QVERIFY(m_ui.show());
    }
    void cleanupTestCase() { m_ui.reset(); }

    // Starts `count` sleeping processes in a session and group of their own, under a shell that is
    // init's, not this process's; their group, once all of them sleep, or 0.
    static qint64 startSleepers(int count) {
        // Taken in by this process once it is the subreaper of its descendants: not while they start.
        const bool subreaper = [] {
            int flag = 0;
            return ::prctl(PR_GET_CHILD_SUBREAPER, &flag) == 0 && flag != 0;
        }();
        if (subreaper)
            ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        qint64 holder = 0;
        const bool started = QProcess::startDetached(
            QStringLiteral("sh"),
            {QStringLiteral("-c"),
             QStringLiteral("i=0; while [ $i -lt %1 ]; do sleep 3600 & i=$((i+1)); done; wait").arg(count)},
            QString(), &holder);
        if (subreaper)
            platform::becomeSubreaper();
        // Their group, which the detached start made the sleepers' own.
        const qint64 group = started ? ::getpgid(pid_t(holder)) : -1;
        if (group <= 1 || group == ::getpgrp())
            return 0;
        if (!QTest::qWaitFor([&] { return childCount(holder) >= count; }, 120000)) {
            ::kill(-pid_t(group), SIGKILL);
            return 0;
        }
        return group;
    }

    // The trailer lookup's end at the machine's processes as they are now: each round ends a held
    // lookup, timing the GUI thread from the end until its tree is gone, beside one bare walk over /proc.
    LookupEnd lookupEnd(platform::YtDlpClient &client, int rounds) {
        LookupEnd figures;
        QList<double> walls, cpus;
        constexpr int kIdleMs = 300;
        for (int round = -1; round < rounds; ++round) { // round -1 warms up
            const Span walk = walkOverProc(&figures.seen);
            walls.append(walk.wall);
            cpus.append(walk.cpu);
            const detailtest::HeldExtractor held;
            auto lookup = client.getVideo(QStringLiteral("hold"), [](auto, auto) {});
            if (!QTest::qWaitFor([&] { return held.processes() && held.helpers().size() == 4; }, 30000))
                return {};
            QList<qint64> tree = held.helpers() + QList<qint64>{held.processes()->first, held.processes()->second};
            if (!QTest::qWaitFor(
                    [&] {
                        return std::all_of(tree.cbegin(), tree.cend() - 2,
                                           [](qint64 pid) { return detailtest::HeldExtractor::program(pid) == "sh"; });
                    },
                    30000))
                return {};
            // A tick each turn of the loop: the longest gap between two is the longest stop, and the
            // most CPU the thread used between two the most work one turn did; before the end, for
            // kIdleMs, the loop's own on this machine as it is.
            QEventLoop loop;
            QElapsedTimer clock;
            qint64 lastTick = -1;
            qint64 lastCpu = 0;
            bool ended = false;
            Span thisEnd;
            Span thisIdle;
            QTimer ticker;
            ticker.setInterval(0);
            connect(&ticker, &QTimer::timeout, &loop, [&] {
                const qint64 now = clock.nsecsElapsed();
                const qint64 cpu = threadCpuNs();
                if (lastTick >= 0) {
                    Span &span = ended ? thisEnd : thisIdle;
                    span.wall = std::max(span.wall, double(now - lastTick) / 1e6);
                    span.cpu = std::max(span.cpu, double(cpu - lastCpu) / 1e6);
                }
                lastTick = now;
                lastCpu = cpu;
            });
            QTimer check;
            check.setInterval(20);
            connect(&check, &QTimer::timeout, &loop, [&] {
                if (std::all_of(tree.cbegin(), tree.cend(), &detailtest::HeldExtractor::reaped) ||
                    clock.elapsed() > 30000)
                    loop.quit();
            });
            clock.start();
            ticker.start();
            QTimer::singleShot(kIdleMs, &loop, [&] {
                ended = true;
                lookup->cancel();
                check.start();
            });
            loop.exec();
            if (!std::all_of(tree.cbegin(), tree.cend(), &detailtest::HeldExtractor::reaped))
                return {};
            if (round >= 0) {
                figures.longest = {std::max(figures.longest.wall, thisEnd.wall),
                                   std::max(figures.longest.cpu, thisEnd.cpu)};
                figures.idle = {std::max(figures.idle.wall, thisIdle.wall), std::max(figures.idle.cpu, thisIdle.cpu)};
                figures.roundCpus.append(thisEnd.cpu);
            }
        }
        walls.removeFirst();
        cpus.removeFirst();
        figures.walk = {median(walls), median(cpus)};
        figures.valid = true;
        return figures;
    }

    void trailerLookupEnd() {
        const int fewer = envInt("TAVIO_BENCH_LOOKUP_END_FEWER", 200);
        const int others = envInt("TAVIO_BENCH_LOOKUP_END_OTHERS", 2000);
        const int rounds = envInt("TAVIO_BENCH_LOOKUP_END_ROUNDS", 5);
        QVERIFY(fewer < others);
        platform::Config::setForTesting(QStringLiteral("services/youtube"), QStringLiteral("https://www.youtube.com"));
        platform::YtDlpClient client(QStringLiteral(TAVIO_TEST_DATA_DIR "/fake-yt-dlp"));
        // The fewer sleep first, then as many more as make up the others; all of them the machine's.
        const qint64 firstGroup = startSleepers(fewer);
        QVERIFY(firstGroup > 0);
        const auto endFirst = qScopeGuard([firstGroup] { ::kill(-pid_t(firstGroup), SIGKILL); });
        QVERIFY(platform::becomeSubreaper()); // as the app does at its start
        const LookupEnd atFewer = lookupEnd(client, rounds);
        QVERIFY2(atFewer.valid, "the extractor's tree did not end");
        const qint64 moreGroup = startSleepers(others - fewer);
        QVERIFY(moreGroup > 0);
        const auto endMore = qScopeGuard([moreGroup] { ::kill(-pid_t(moreGroup), SIGKILL); });
        const LookupEnd atOthers = lookupEnd(client, rounds);
        QVERIFY2(atOthers.valid, "the extractor's tree did not end");

        for (const auto &[count, figures] : {std::pair(fewer, atFewer), std::pair(others, atOthers)}) {
            qInfo().noquote() << QStringLiteral("trailer lookup's end beside %1 other sleeping processes: the GUI "
                                                "thread's longest stop %2 ms, the most CPU one of its turns used "
                                                "%3 ms (longest of %4 rounds, from each end until its tree is "
                                                "gone; median of the rounds %5 ms; over 300 ms before each end "
                                                "%6 ms and %7 ms); one bare walk over /proc's %8 processes %9 ms, "
                                                "CPU %10 ms (median)")
                                     .arg(count)
                                     .arg(figures.longest.wall, 0, 'f', 2)
                                     .arg(figures.longest.cpu, 0, 'f', 2)
                                     .arg(rounds)
                                     .arg(median(figures.roundCpus), 0, 'f', 2)
                                     .arg(figures.idle.wall, 0, 'f', 2)
                                     .arg(figures.idle.cpu, 0, 'f', 2)
                                     .arg(figures.seen)
                                     .arg(figures.walk.wall, 0, 'f', 1)
                                     .arg(figures.walk.cpu, 0, 'f', 1);
        }
        // Aims, on CPU rather than the clock, which a loaded machine's preemptions set: the end does not
        // grow with the machine's processes, so from the fewer to the others its turn grows by no more
        // than a tenth of what a bare walk over /proc grows by (medians of the rounds); and no turn of
        // it, at either, takes a frame.
        const double growth = median(atOthers.roundCpus) - median(atFewer.roundCpus);
        const double walkGrowth = atOthers.walk.cpu - atFewer.walk.cpu;
        const double worst = std::max(atFewer.longest.cpu, atOthers.longest.cpu);
        qInfo().noquote() << QStringLiteral("trailer lookup's end, %1 to %2 other processes: its turn's CPU grew "
                                            "%3 ms, a bare walk's %4 ms; ratio %5, aim <= 0.1 x the walk's "
                                            "growth = %6 ms: %7; its longest turn's CPU %8 ms, aim <= 1 frame = "
                                            "%9 ms: %10; %11")
                                 .arg(fewer)
                                 .arg(others)
                                 .arg(growth, 0, 'f', 2)
                                 .arg(walkGrowth, 0, 'f', 1)
                                 .arg(growth / walkGrowth, 0, 'f', 3)
                                 .arg(0.1 * walkGrowth, 0, 'f', 2)
                                 .arg(QLatin1String(bench::verdict(growth <= 0.1 * walkGrowth)))
                                 .arg(worst, 0, 'f', 2)
                                 .arg(kFrameMs, 0, 'f', 1)
                                 .arg(QLatin1String(bench::verdict(worst <= kFrameMs)), bench::loadNote());
    }

    void playRoad_data() {
        QTest::addColumn<int>("latency");
        const int only = envInt("TAVIO_BENCH_DETAIL_LATENCY_MS", 0);
        for (const int latency : only > 0 ? QList<int>{only} : QList<int>{100, 300})
            QTest::addRow("%d ms", latency) << latency;
    }
    void playRoad() {
        QFETCH(int, latency);
        const int rounds = envInt("TAVIO_BENCH_DETAIL_ROUNDS", 7);
        fakes::FakeService &service = m_server.service();
        QNetworkAccessManager network;

        // The fakes' own answers, bare and then at the fixed latency.
        const QByteArray streamsPath = "/api/media/" + QByteArray(FakeCatalogue::kKolja) + "/streams";
        QByteArray streams;
        QVERIFY(timedRequest(network, service.url(QString::fromLatin1(streamsPath)), {}, &streams) >= 0); // warm-up
        service.route("GET", streamsPath, fakes::Reply::withBody(streams)); // bare (a round before delayed it)
        QList<double> bareStreams;
        for (int i = 0; i < rounds; ++i)
            bareStreams.append(timedRequest(network, service.url(QString::fromLatin1(streamsPath))));
        service.route("GET", streamsPath, fakes::Reply::withBody(streams).delayed(latency));

        const QString link = m_webshare->linkFor(QStringLiteral("clip"));
        const fakes::Reply linkReply = fakes::FakeWebshare::xmlReply(
            {{QStringLiteral("status"), QStringLiteral("OK")}, {QStringLiteral("link"), link}});
        m_webshare->script(fakes::FakeWebshare::kFileLink, linkReply);
        const QUrl linkUrl = service.url(QString::fromLatin1(fakes::FakeWebshare::kFileLink));
        QList<double> bareLink;
        for (int i = 0; i < rounds; ++i)
            bareLink.append(timedRequest(network, linkUrl, QByteArrayLiteral("ident=clip&download_type=video_stream")));
        fakes::Reply delayedLink = linkReply;
        m_webshare->script(fakes::FakeWebshare::kFileLink, delayedLink.delayed(latency));
        QVERIFY(!bareStreams.contains(-1) && !bareLink.contains(-1));

        // libVLC alone on the same link, its instance made beforehand as the app's is; also when it
        // asks the fake for the media.
        QList<double> vlcAlone, vlcAsks;
        {
            const bench::LibVLCAlone vlc;
            QVERIFY(vlc.isValid());
            vlc.firstPicture(QUrl(link)); // warm-up: plugins and caches
            for (int i = 0; i < rounds; ++i) {
                m_mediaAsked.clear();
                const qint64 start = nowNs();
                vlcAlone.append(vlc.firstPicture(QUrl(link)));
                vlcAsks.append(m_mediaAsked.msAfter(start));
            }
        }
        QVERIFY(!vlcAlone.contains(-1));

        QList<double> toSheet, toPicture, toSink;
        QList<double> linkAsked, toPlayer, screenBuilt, mediaAsked, opening, playing;
        int streamRequests = 0, linkRequests = 0;
        for (int round = -1; round < rounds; ++round) { // round -1 warms up
            m_env.history().deleteAll();                // every round starts without a record: no resume
            QVERIFY(openTitle(FakeCatalogue::kKolja));
            QTest::qWait(300); // the page's own loads settle

            const int streamHits = service.hits(streamsPath);
            double sheetAt = -1;
            QElapsedTimer timer;
            QMetaObject::Connection swapped = connect(m_ui.window(), &QQuickWindow::frameSwapped, this, [&] {
                if (sheetAt < 0 && m_ui.opened("streamSheet")) {
                    QQuickItem *first = m_ui.item("stream0");
                    if (first && first->isVisible() && first->hasActiveFocus())
                        sheetAt = ms(timer);
                }
            });
            timer.start();
            press(Qt::Key_Return);
            while (sheetAt < 0 && timer.elapsed() < 10000)
                QTest::qWait(1);
            disconnect(swapped);
            QVERIFY2(sheetAt >= 0, "the stream sheet did not fill");

            const int linkHits = service.hits(fakes::FakeWebshare::kFileLink);
            for (Moment *moment : {&m_linkAsked, &m_mediaAsked, &m_toPlayer, &m_screenBuilt, &m_opening, &m_playing,
                                   &m_inSink, &m_drawn})
                moment->clear();
            swapped = connect(m_ui.window(), &QQuickWindow::frameSwapped, this, [&] {
                if (m_inSink.seen())
                    m_drawn.mark();
            });
            const qint64 start = nowNs();
            press(Qt::Key_Return);
            (void)QTest::qWaitFor( // the check below says what went wrong
                [&] {
                    if (!m_inSink.seen()) { // a sink the player got after its screen was built
                        const VLCMediaPlayer *p = player();
                        if (p && p->drawable() && p->drawable()->videoFrame().isValid())
                            m_inSink.mark();
                    }
                    return m_drawn.seen();
                },
                15000);
            disconnect(swapped);
            QVERIFY2(m_drawn.seen(), "no picture");
            if (round >= 0) {
                toSheet.append(sheetAt);
                toPicture.append(m_drawn.msAfter(start));
                toSink.append(m_inSink.msAfter(start));
                linkAsked.append(m_linkAsked.msAfter(start));
                toPlayer.append(m_toPlayer.msAfter(start));
                screenBuilt.append(m_screenBuilt.msAfter(start));
                mediaAsked.append(m_mediaAsked.msAfter(start));
                opening.append(m_opening.msAfter(start));
                playing.append(m_playing.msAfter(start));
                streamRequests += service.hits(streamsPath) - streamHits;
                linkRequests += service.hits(fakes::FakeWebshare::kFileLink) - linkHits;
            }
            press(Qt::Key_Escape); // Menu: stop
            QVERIFY(QTest::qWaitFor([&] { return !m_ui.opened("playerCover"); }, 15000));
        }

        const double sheetFloor = latency + median(bareStreams);
        const double pictureFloor = latency + median(bareLink) + median(vlcAlone);
        const double sheet = median(toSheet);
        const double picture = median(toPicture);
        qInfo().noquote() << QStringLiteral("latency %1 ms, median of %2 rounds; stream-list requests %3, link "
                                            "requests %4 in the timed spans")
                                 .arg(latency)
                                 .arg(rounds)
                                 .arg(streamRequests)
                                 .arg(linkRequests);
        qInfo().noquote() << QStringLiteral("Play -> sheet filled on screen %1 ms; floor %2 ms (latency + bare "
                                            "GET %3 ms); ratio %4, aim <= 1.2 x floor + 1 frame = %5 ms: %6; %7")
                                 .arg(sheet, 0, 'f', 1)
                                 .arg(sheetFloor, 0, 'f', 1)
                                 .arg(median(bareStreams), 0, 'f', 1)
                                 .arg(sheet / sheetFloor, 0, 'f', 2)
                                 .arg(1.2 * sheetFloor + kFrameMs, 0, 'f', 1)
                                 .arg(QLatin1String(bench::verdict(sheet <= 1.2 * sheetFloor + kFrameMs)),
                                      bench::loadNote());
        qInfo().noquote() << QStringLiteral("stream -> first picture on screen %1 ms (in the sink %2 ms); floor "
                                            "%3 ms (latency + bare link POST %4 ms + libVLC play -> first "
                                            "picture %5 ms); ratio %6, aim <= %7 ms: %8; %9")
                                 .arg(picture, 0, 'f', 1)
                                 .arg(median(toSink), 0, 'f', 1)
                                 .arg(pictureFloor, 0, 'f', 1)
                                 .arg(median(bareLink), 0, 'f', 1)
                                 .arg(median(vlcAlone), 0, 'f', 1)
                                 .arg(picture / pictureFloor, 0, 'f', 2)
                                 .arg(1.2 * pictureFloor + kFrameMs, 0, 'f', 1)
                                 .arg(QLatin1String(bench::verdict(picture <= 1.2 * pictureFloor + kFrameMs)),
                                      bench::loadNote());
        qInfo().noquote() << QStringLiteral("stream -> picture, ms after the press (medians): link asked %1, page "
                                            "turned to the player %2, player screen built %3, media asked %4, "
                                            "libVLC opening %5, playing %6, picture in the sink %7, on screen %8")
                                 .arg(median(linkAsked), 0, 'f', 1)
                                 .arg(median(toPlayer), 0, 'f', 1)
                                 .arg(median(screenBuilt), 0, 'f', 1)
                                 .arg(median(mediaAsked), 0, 'f', 1)
                                 .arg(median(opening), 0, 'f', 1)
                                 .arg(median(playing), 0, 'f', 1)
                                 .arg(median(toSink), 0, 'f', 1)
                                 .arg(picture, 0, 'f', 1);
        qInfo().noquote() << QStringLiteral("libVLC alone, ms after play (medians): media asked %1, first picture %2")
                                 .arg(median(vlcAsks), 0, 'f', 1)
                                 .arg(median(vlcAlone), 0, 'f', 1);
    }
};

QTEST_MAIN(BenchDetail)
#include "bench_detail.moc"
