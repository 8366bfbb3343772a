// Playback costs against libVLC's own: the first play of the run (the player screen made and shown
// to its first frame drawn, after the preparation the app makes at idle once home shows) beside cvlc
// started to its first frame shown; time from play to the first frame drawn in the QML scene, for the
// later plays in the one window every title plays in, spaced as a viewer spaces them, beside libVLC
// alone playing the same loopback URL to its first picture plus a bare window drawing a picture
// handed over from another thread (the floor, both timed in the same rounds), with cvlc showing its
// first frame of it as a peer; key presses right after the player is left, and one as the memory the
// player freed is handed back; CPU time of 60 s of 1080p through our frame path (which reads the link
// itself) beside libVLC reading the same link into its dummy video output (the floor; its memory
// output into one buffer is printed too), each with its minor page faults a picture; and CPU time
// of 60 s of 1080p in a shown window with the transport overlay kept up beside the picture alone.
// The moments of a play are stamped on the threads where they happen and waited for in an event loop.
// TAVIO_BENCH_PLAYER_SECONDS shortens the CPU runs; TAVIO_BENCH_PLAYER_ROUNDS sets the later plays.
#include "Tavio_tvOS/player/PlaybackMemory.h"
#include "bench/BenchFigures.h"
#include "bench/LibVLCFirstPicture.h"
#include "bench/ThreadStamps.h"
#include "bench/TrimStamps.h"
#include "tests/player/PlayerMedia.h"
#include "tests/player/PlayerScene.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <vlc/vlc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

// As the app's main() does first.
static const bool heapsLimited = (tavio::PlaybackMemory::limitHeaps(), true);

using namespace tavio;
using bench::envInt;
using bench::median;

namespace {

// A viewer's while between leaving a play and starting the next.
constexpr int kViewersPauseMs = 5000;

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// cvlc refuses to run as root; it then runs as nobody.
QStringList cvlcCommand(const QStringList &arguments) {
    QStringList command;
    if (geteuid() == 0)
        command << "setpriv"
                << "--reuid=nobody"
                << "--regid=nogroup"
                << "--clear-groups"
                << "env"
                << "HOME=/tmp";
    command << "cvlc"
            << "-q"
            << "--aout=dummy" << arguments;
    return command;
}

// Milliseconds from starting cvlc to the first picture its YUV video output writes into a pipe;
// -1 when none comes.
double cvlcFirstFrame(const QString &fifo, const QUrl &url) {
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK); // never sees end of file
    if (fd < 0)
        return -1;
    const QStringList command =
        cvlcCommand({"--play-and-exit", "--vout=yuv", "--yuv-file=" + fifo, "--yuv-chroma=I420", url.toString()});
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(command.first(), command.mid(1));
    double first = -1;
    char buffer[1 << 16];
    while (timer.elapsed() < 10000) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5) > 0 && ::read(fd, buffer, sizeof buffer) > 0) {
            first = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.kill();
    process.waitForFinished(3000);
    ::close(fd);
    return first;
}

// The moments of one play, each stamped on the thread where it happens: the picture's sink set and
// the first picture in it (the GUI thread, as the frame path hands it over), the first scene
// synchronised with that picture in it and the first frame swapped after that (the render thread).
// The scene holds the picture once its VideoOutput has taken the picture's size, which it does as
// it asks for the frame that draws it; the GUI thread is held while the scene is synchronised, so
// the output is read there safely. Made before the window it watches, so it outlives the window's
// render thread.
class PlayMoments {
public:
    void watch(QQuickWindow &window) {
        QObject::connect(
            &window, &QQuickWindow::afterSynchronizing, &m_context,
            [this] {
                if (picture.isSet() && m_output && m_output->implicitWidth() > 0)
                    synced.stamp();
            },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &m_context,
            [this] {
                ++m_swaps;
                if (synced.isSet())
                    drawn.stamp();
                wait.wake();
            },
            Qt::DirectConnection);
    }

    // Follows the pictures of `player`: the sink it has, and the one it is given.
    void follow(VLCMediaPlayer *player) {
        const auto take = [this, player] {
            if (QVideoSink *sink = player->drawable())
                followSink(sink);
        };
        take();
        QObject::connect(player, &VLCMediaPlayer::drawableChanged, &m_context, take);
    }
    // Follows the pictures `sink` is given.
    void followSink(QVideoSink *sink) {
        sinkSet.stamp();
        m_output = qobject_cast<QQuickItem *>(sink->parent()); // the VideoOutput owns its sink
        QObject::connect(
            sink, &QVideoSink::videoFrameChanged, &m_context, [this] { picture.stamp(); }, Qt::DirectConnection);
        wait.wake();
    }

    // GUI thread, between plays.
    void clear() {
        for (bench::Moment *moment : {&origin, &sinkSet, &picture, &synced, &drawn})
            moment->clear();
        m_output = nullptr;
    }
    bool hasOutput() const { return m_output != nullptr; }
    int swaps() const { return m_swaps.load(); }
    bool waitUntilDrawn(int timeoutMs) {
        return wait.until([this] { return drawn.isSet(); }, timeoutMs);
    }

    bench::Moment origin; // play, or the screen made
    bench::Moment sinkSet;
    bench::Moment picture;
    bench::Moment synced;
    bench::Moment drawn;
    bench::EventWait wait;

private:
    QObject m_context; // the connections end with it
    QPointer<QQuickItem> m_output;
    std::atomic<int> m_swaps{0};
};

// A bare window: one VideoOutput in a minimal scene, shown beside the app's window at its size. It
// draws one picture handed over from another thread as libVLC's video thread hands ours over (the
// picture written there, then its delivery queued to the GUI thread, which gives it to the sink), in
// a VideoOutput made for it as the player's screen makes its own, in a window that has drawn a
// picture before: what any client of the scene pays to draw a picture it did not make itself.
class BareWindow {
public:
    explicit BareWindow(QSize size) {
        m_window.resize(size);
        m_moments.watch(m_window);
        m_window.show();
        m_output.setData("import QtMultimedia\nVideoOutput {}\n", QUrl(QStringLiteral("qrc:/bench-player/Bare.qml")));
    }
    bool open() { return QTest::qWaitForWindowExposed(&m_window) && m_output.isReady(); }

    // Milliseconds from the handover of a picture in `format` to the first frame drawn with it; -1
    // when none is drawn. `sinkMs` takes the handover -> the picture in the sink.
    double draw(const QVideoFrameFormat &format, double *sinkMs) {
        m_moments.clear();
        std::unique_ptr<QQuickItem> output(qobject_cast<QQuickItem *>(m_output.create()));
        if (!output)
            return -1;
        output->setParentItem(m_window.contentItem());
        output->setSize(m_window.size());
        auto *sink = output->property("videoSink").value<QVideoSink *>();
        if (!sink)
            return -1;
        m_moments.followSink(sink);
        const int swaps = m_moments.swaps();
        m_window.update();
        if (!m_moments.wait.until([&] { return m_moments.swaps() > swaps; }, 10000))
            return -1;
        std::thread video([this, sink, format] {
            QVideoFrame frame(format);
            if (frame.map(QVideoFrame::WriteOnly)) {
                for (int plane = 0; plane < frame.planeCount(); ++plane)
                    std::memset(frame.bits(plane), plane == 0 ? 0x80 : 0x40, size_t(frame.mappedBytes(plane)));
                frame.unmap();
            }
            m_moments.origin.stamp();
            QMetaObject::invokeMethod(
                sink, [sink, frame] { sink->setVideoFrame(frame); }, Qt::QueuedConnection);
        });
        const bool drawn = m_moments.waitUntilDrawn(10000);
        video.join();
        if (sinkMs)
            *sinkMs = m_moments.picture.msSince(m_moments.origin);
        return drawn ? m_moments.drawn.msSince(m_moments.origin) : -1;
    }

private:
    PlayMoments m_moments; // outlives the window's render thread
    QQmlEngine m_engine;
    QQmlComponent m_output{&m_engine};
    QQuickWindow m_window;
};

// The focused item of a window that takes key presses posted from another thread, each numbered by
// its scan code: when each was posted (the poster's thread) and handled (the GUI thread), and the
// window's frames swapped after. Made before the window it watches.
class KeyPresses {
public:
    explicit KeyPresses(int count) : m_posted(count), m_handled(count) {}

    void watch(QQuickWindow &window) {
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &m_context,
            [this] {
                std::lock_guard lock(m_mutex);
                m_swaps.append(bench::nowNs());
            },
            Qt::DirectConnection);
        m_item.setParentItem(window.contentItem());
        m_item.presses = this;
        m_item.forceActiveFocus();
    }
    // Posts the presses to `window`, one every `everyMs`, from a thread of its own; returns when all
    // were handled (or after `timeoutMs`).
    bool postAndWait(QQuickWindow &window, int everyMs, int timeoutMs) {
        for (std::vector<bench::Moment> *moments : {&m_posted, &m_handled})
            for (bench::Moment &one : *moments)
                one.clear();
        m_item.forceActiveFocus();
        std::thread poster([&] {
            for (std::size_t i = 0; i < m_posted.size(); ++i) {
                m_posted[i].stamp();
                QCoreApplication::postEvent(
                    &window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, quint32(i), 0, 0));
                std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
            }
        });
        const bool all = wait.until(
            [this] { return std::all_of(m_handled.begin(), m_handled.end(), [](auto &m) { return m.isSet(); }); },
            timeoutMs);
        poster.join();
        return all;
    }
    // Milliseconds from each press posted to its handler, and to the first frame swapped after it.
    QList<double> toHandler() const {
        QList<double> ms;
        for (std::size_t i = 0; i < m_posted.size(); ++i)
            ms.append(m_handled[i].msSince(m_posted[i]));
        return ms;
    }
    QList<double> toFrame() const {
        std::lock_guard lock(m_mutex);
        QList<double> ms;
        for (std::size_t i = 0; i < m_posted.size(); ++i) {
            const auto swap = std::upper_bound(m_swaps.begin(), m_swaps.end(), m_handled[i].at());
            ms.append(swap == m_swaps.end() ? -1 : double(*swap - m_posted[i].at()) / 1e6);
        }
        return ms;
    }
    // Posts one press more to `window`, timed apart from the others (lonePosted, loneHandled). Any thread.
    void postLone(QQuickWindow &window) {
        lonePosted.stamp();
        QCoreApplication::postEvent(&window,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, kLone, 0, 0));
    }
    // Milliseconds from the lone press posted to the first frame swapped after its handler; -1 when none.
    double loneToFrame() const {
        std::lock_guard lock(m_mutex);
        const auto swap = std::upper_bound(m_swaps.begin(), m_swaps.end(), loneHandled.at());
        return !loneHandled.isSet() || swap == m_swaps.end() ? -1 : double(*swap - lonePosted.at()) / 1e6;
    }
    qint64 postedAt(qsizetype i) const { return m_posted[std::size_t(i)].at(); }
    qint64 handledAt(qsizetype i) const { return m_handled[std::size_t(i)].at(); }
    qsizetype count() const { return qsizetype(m_posted.size()); }

    bench::EventWait wait;
    bench::Moment lonePosted;
    bench::Moment loneHandled;

private:
    static constexpr quint32 kLone = 0xffff; // the lone press's scan code

    struct Item : QQuickItem {
        KeyPresses *presses = nullptr;
        void keyPressEvent(QKeyEvent *event) override {
            const auto i = std::size_t(event->nativeScanCode());
            if (i == kLone)
                presses->loneHandled.stamp();
            else if (i < presses->m_handled.size() && presses->m_handled[i].stamp())
                presses->wait.wake();
            event->accept();
            window()->update();
        }
    };

    std::vector<bench::Moment> m_posted;
    std::vector<bench::Moment> m_handled;
    mutable std::mutex m_mutex;
    QList<qint64> m_swaps;
    QObject m_context;
    Item m_item;
};

// A screen of the app's module made in `engine` with its required properties and shown over all of
// `window`, as a page of the app's one window; null when it cannot be made.
std::unique_ptr<QQuickItem> screenIn(QQmlEngine &engine, QQuickWindow &window, const QByteArray &type,
                                     const QVariantMap &properties) {
    QQmlComponent component(&engine);
    component.setData("import Tavio\n" + type + " {}\n", QUrl(QStringLiteral("qrc:/bench-player/Screen.qml")));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
    if (!item) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    return item;
}

// The picture alone of `viewModel`'s player in the app's window (the full screen would start playing
// as soon as it is shown), its pictures followed by `moments` from now on; null when it cannot be made.
std::unique_ptr<QQuickItem> pictureOf(VLCPlayerScreenViewModel &viewModel, playertest::PreparedWindow &app,
                                      PlayMoments &moments) {
    moments.clear();
    moments.follow(viewModel.control()->player());
    return screenIn(app.engine, app.window, "VLCPlayerView",
                    {{QStringLiteral("control"), QVariant::fromValue(viewModel.control())}});
}

// A FIFO cvlc (running as nobody when we are root) may write its pictures into.
QString makeFifo(const QTemporaryDir &dir) {
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString fifo = dir.filePath("frames.yuv");
    if (mkfifo(QFile::encodeName(fifo).constData(), 0666) != 0)
        return {};
    QFile::setPermissions(fifo, QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadOwner |
                                    QFileDevice::WriteOwner);
    return fifo;
}

// Milliseconds cvlc needs to start and quit with nothing to play: its share before any play.
double cvlcStartup() {
    const QStringList command = cvlcCommand({"vlc://quit"});
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(command.first(), command.mid(1));
    process.waitForFinished(10000);
    return double(timer.nsecsElapsed()) / 1e6;
}

// What libVLC alone spends playing `link` for up to `seconds`: CPU seconds and minor page faults,
// with the pictures it decoded. Into its dummy video output, or into its memory output with every
// picture copied into one I420 buffer.
struct PlayCost {
    double cpu = -1;
    long faults = 0;
    int pictures = 0;
};
PlayCost libvlcCost(const QUrl &link, int seconds, bool memoryOutput) {
    const char *arguments[] = {"--no-xlib", "--quiet", "--aout=dummy", "--vout=dummy"};
    libvlc_instance_t *instance = libvlc_new(memoryOutput ? 3 : 4, arguments);
    if (!instance)
        return {};
    libvlc_media_t *media = libvlc_media_new_location(instance, link.toEncoded().constData());
    libvlc_media_player_t *player = libvlc_media_player_new_from_media(media);
    bench::OneBuffer picture;
    if (memoryOutput) {
        libvlc_video_set_format_callbacks(player, &bench::OneBuffer::setup, nullptr);
        libvlc_video_set_callbacks(player, &bench::OneBuffer::lock, nullptr, nullptr, &picture);
    }
    PlayCost cost;
    const double start = cpuSeconds();
    const long faults = minorFaults();
    libvlc_media_player_play(player);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000 && libvlc_media_player_get_state(player) != libvlc_Ended)
        QTest::qWait(50);
    cost.cpu = cpuSeconds() - start;
    cost.faults = minorFaults() - faults;
    libvlc_media_stats_t stats{};
    if (libvlc_media_get_stats(media, &stats))
        cost.pictures = stats.i_decoded_video;
    libvlc_media_player_stop(player);
    libvlc_media_player_release(player);
    libvlc_media_release(media);
    libvlc_release(instance);
    return cost;
}

} // namespace

class BenchPlayer : public QObject {
    Q_OBJECT
    playertest::PlayerMedia m_media;

private Q_SLOTS:
    void initTestCase() {
        qputenv("TAVIO_TEST_MEDIA_DIR", TAVIO_BENCH_MEDIA_DIR);
        QVERIFY(m_media.start({"clip-5s.mp4", "clip-1080p60.mp4"}));
    }

    // First, as it must be the first play of the process.
    void firstPlayOfTheRun() {
        const QUrl url = m_media.url("/clip-5s.mp4");
        PlayMoments moments;
        // The app's one engine and shown window, prepared as home shows, then a viewer's while to
        // choose a title.
        playertest::PreparedWindow app(QSize(1280, 720));
        QVERIFY(app.open());
        moments.watch(app.window);
        QTest::qWait(3000);

        // Timed: the player's view model and screen made in that window, which plays as it appears.
        moments.origin.stamp();
        auto viewModel = std::make_unique<VLCPlayerScreenViewModel>(url, std::nullopt, [](float, double) {});
        moments.follow(viewModel->control()->player());
        std::unique_ptr<QQuickItem> item =
            screenIn(app.engine, app.window, "VLCPlayerScreenView",
                     {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel.get())}});
        QVERIFY(item);
        bench::Moment built;
        built.stamp();
        QVERIFY2(moments.waitUntilDrawn(10000), "no frame drawn with the picture");
        // Left, so that nothing of ours plays while cvlc is timed.
        item.reset();
        viewModel.reset();

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = makeFifo(dir);
        QVERIFY(!fifo.isEmpty());
        const double cvlc = cvlcFirstFrame(fifo, url);
        QVERIFY2(cvlc > 0, "cvlc showed no picture");
        const double drawn = moments.drawn.msSince(moments.origin);
        qInfo().noquote() << QStringLiteral("first play of the run, after the preparation at idle: ours player "
                                            "screen made -> first frame drawn %1 ms (screen built %2, picture's "
                                            "sink %3, first frame in it %4); cvlc started -> first frame shown "
                                            "%5 ms; ratio %6 (aim: within 1.0): %7; %8")
                                 .arg(drawn, 0, 'f', 1)
                                 .arg(built.msSince(moments.origin), 0, 'f', 1)
                                 .arg(moments.sinkSet.msSince(moments.origin), 0, 'f', 1)
                                 .arg(moments.picture.msSince(moments.origin), 0, 'f', 1)
                                 .arg(cvlc, 0, 'f', 1)
                                 .arg(drawn / cvlc, 0, 'f', 2)
                                 .arg(QLatin1String(bench::verdict(drawn / cvlc <= 1.0)), bench::loadNote());
    }

    // The later plays, in the one window every title plays in, which has shown a picture before,
    // spaced as a viewer spaces them: what is cleaned up after leaving a play is done before the next.
    void playToFirstFrameInTheScene() {
        const int rounds = envInt("TAVIO_BENCH_PLAYER_ROUNDS", 7);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = makeFifo(dir);
        QVERIFY(!fifo.isEmpty());
        const QUrl url = m_media.url("/clip-5s.mp4");
        // libVLC alone, its instance made beforehand as the app's is.
        const bench::LibVLCAlone vlc;
        QVERIFY(vlc.isValid());
        vlc.firstPicture(url); // warm-up: plugins and caches

        PlayMoments moments;
        playertest::PreparedWindow app(QSize(1280, 720));
        QVERIFY(app.open());
        moments.watch(app.window);
        BareWindow bare(app.window.size());
        QVERIFY(bare.open());

        QList<double> fromPlay, toSink, sinkToDrawn, alone, bareDrawn, bareSink, cvlc, startup;
        int overlapped = 0; // timed spans a trim of the heap ran in
        const auto trimmedWithin = [](qint64 from, qint64 to) {
            const QList<bench::Trim> all = bench::trims();
            return std::any_of(all.begin(), all.end(), [&](const bench::Trim &t) { return t.overlaps(from, to); });
        };
        QVideoFrameFormat format; // of the clip's pictures, as our frame path makes them
        // One play to its first frame drawn; the player and its screen end with it, as leaving the
        // player page does, so nothing of ours plays while the others are timed.
        const auto play = [&] {
            VLCPlayerScreenViewModel viewModel(url, std::nullopt, [](float, double) {});
            // Its VideoOutput is made once it shows; then the window draws a frame with it.
            const std::unique_ptr<QQuickItem> view = pictureOf(viewModel, app, moments);
            QVERIFY(view);
            QVERIFY(moments.wait.until([&] { return moments.hasOutput(); }, 10000));
            const int swaps = moments.swaps();
            app.window.update();
            QVERIFY(moments.wait.until([&] { return moments.swaps() > swaps; }, 10000));

            moments.origin.stamp();
            viewModel.control()->handleInput(PlayerInput::play());
            QVERIFY2(moments.waitUntilDrawn(10000), "no frame drawn with the picture");
            format = viewModel.control()->player()->drawable()->videoFrame().surfaceFormat();
        };
        // A viewer between leaving a play and starting the next: back on the title page, a look, a press.
        const auto viewersPause = [] { QTest::qWait(kViewersPauseMs); };
        // The window's first play, untimed: the first play of the run is timed on its own.
        play();
        if (QTest::currentTestFailed())
            return;
        viewersPause();
        for (int round = 0; round < rounds; ++round) {
            play();
            if (QTest::currentTestFailed())
                return;
            fromPlay.append(moments.drawn.msSince(moments.origin));
            toSink.append(moments.picture.msSince(moments.origin));
            sinkToDrawn.append(moments.drawn.msSince(moments.picture));
            overlapped += trimmedWithin(moments.origin.at(), moments.drawn.at()) ? 1 : 0;
            viewersPause();

            const qint64 aloneFrom = bench::nowNs();
            alone.append(vlc.firstPicture(url));
            QVERIFY2(alone.last() > 0, "libVLC alone showed no picture");
            overlapped += trimmedWithin(aloneFrom, bench::nowNs()) ? 1 : 0;
            // Its memory handed back as the app hands back a player's, so that each timed play
            // starts from a heap as the one before it left it.
            PlaybackMemory::releaseSoon();
            viewersPause();
            double sinkMs = -1;
            const qint64 bareFrom = bench::nowNs();
            bareDrawn.append(bare.draw(format, &sinkMs));
            QVERIFY2(bareDrawn.last() > 0, "the bare window drew no picture");
            bareSink.append(sinkMs);
            overlapped += trimmedWithin(bareFrom, bench::nowNs()) ? 1 : 0;
            cvlc.append(cvlcFirstFrame(fifo, url));
            QVERIFY2(cvlc.last() > 0, "cvlc showed no picture");
            startup.append(cvlcStartup());
        }
        const double ours = median(fromPlay);
        const double libvlc = median(alone);
        const double drawing = median(bareDrawn);
        const double floor = libvlc + drawing;
        const double theirs = median(cvlc);
        const double theirsFromPlay = theirs - median(startup);
        qInfo().noquote() << QStringLiteral("first frame of a later play in the window, median of %1 (ms), %2 s "
                                            "between leaving a play and the next: ours play->drawn %3 (play->picture "
                                            "in the sink %4, sink->drawn %5); libVLC alone play->first picture %6; a "
                                            "bare window, picture handed over->drawn %7 (->in the sink %8); cvlc "
                                            "start->shown %9, cvlc start+quit alone %10, cvlc without its start %11; "
                                            "timed spans a heap trim ran in: %12")
                                 .arg(rounds)
                                 .arg(kViewersPauseMs / 1000)
                                 .arg(ours, 0, 'f', 1)
                                 .arg(median(toSink), 0, 'f', 1)
                                 .arg(median(sinkToDrawn), 0, 'f', 1)
                                 .arg(libvlc, 0, 'f', 1)
                                 .arg(drawing, 0, 'f', 1)
                                 .arg(median(bareSink), 0, 'f', 1)
                                 .arg(theirs, 0, 'f', 1)
                                 .arg(median(startup), 0, 'f', 1)
                                 .arg(theirsFromPlay, 0, 'f', 1)
                                 .arg(overlapped);
        // Judged against libVLC alone doing the same play plus a bare window drawing a picture handed
        // over to it, each timed in the same rounds as ours. cvlc is a peer, not the floor: its figure
        // less its bare start still holds its own play's setup, which ours has made before the timing.
        qInfo().noquote() << QStringLiteral("first frame ratio: ours play->drawn %1 ms / (libVLC alone play->first "
                                            "picture %2 ms + a bare window's picture handed over->drawn %3 ms) %4 ms "
                                            "(the floor) = %5 (aim: within 1.1): %6; peer: cvlc start->shown without "
                                            "its bare start %7 ms, ours / cvlc %8; %9")
                                 .arg(ours, 0, 'f', 1)
                                 .arg(libvlc, 0, 'f', 1)
                                 .arg(drawing, 0, 'f', 1)
                                 .arg(floor, 0, 'f', 1)
                                 .arg(ours / floor, 0, 'f', 2)
                                 .arg(QLatin1String(bench::verdict(ours / floor <= 1.1)))
                                 .arg(theirsFromPlay, 0, 'f', 1)
                                 .arg(ours / theirsFromPlay, 0, 'f', 2)
                                 .arg(bench::loadNote());
    }

    // A key press right after leaving the player: the viewer presses on at once, while what the
    // player freed is handed back to the system. Each round plays 1080p for a while in the app's one
    // window and leaves it (the screen and its player go, as Menu makes them go); key presses are
    // then posted to the window from another thread every few ms for a few seconds, each timed to its
    // handler and to the frame after it. Aim: none waits on the heap's trim (none is posted while one
    // runs); before any play, the same presses give the window's own figure. Then the viewer is still
    // until the hand-back begins, and one press is posted from the trimming thread as the trim begins,
    // timed to its handler and to the frame after it. Aim: that frame within two frames of the frames
    // after the presses before.
    void keyPressRightAfterLeavingThePlayer() {
        const int rounds = envInt("TAVIO_BENCH_PLAYER_KEY_ROUNDS", 5);
        constexpr int everyMs = 5;
        constexpr int pressesFor = 3000 / everyMs; // over 3 s; the trim waits for 3 s without a press
        const QUrl url = m_media.url("/clip-1080p60.mp4");
        PlayMoments moments;
        KeyPresses presses(pressesFor);
        playertest::PreparedWindow app(QSize(1280, 720));
        QVERIFY(app.open());
        moments.watch(app.window);
        presses.watch(app.window);

        QList<double> quiet, during, other, frames;
        QList<double> trimMs, trimAfterLastPress, lone, loneFrame;
        std::atomic<bool> loneDue{false}; // once the viewer is still after a round's presses
        bench::onTrimStart([&] {
            if (loneDue.exchange(false))
                presses.postLone(app.window);
        });
        const auto collect = [&](QList<double> *outside, QList<double> *inside, qint64 from) {
            const QList<bench::Trim> all = bench::trims();
            const QList<double> handler = presses.toHandler();
            const QList<double> frame = presses.toFrame();
            for (qsizetype i = 0; i < presses.count(); ++i) {
                const bool trimmed = std::any_of(all.begin(), all.end(), [&](const bench::Trim &t) {
                    return t.start >= from && t.overlaps(presses.postedAt(i), presses.handledAt(i));
                });
                (trimmed && inside ? inside : outside)->append(handler.at(i));
                frames.append(frame.at(i));
            }
        };
        // The window's own: presses with no player left behind.
        QVERIFY(presses.postAndWait(app.window, everyMs, 60000));
        collect(&quiet, nullptr, bench::nowNs());
        frames.clear();
        for (int round = 0; round < rounds; ++round) {
            {
                VLCPlayerScreenViewModel viewModel(url, std::nullopt, [](float, double) {});
                const std::unique_ptr<QQuickItem> view = pictureOf(viewModel, app, moments);
                QVERIFY(view);
                viewModel.control()->handleInput(PlayerInput::play());
                QVERIFY2(moments.waitUntilDrawn(30000), "no frame drawn with the picture");
                QTest::qWait(3000); // watched for a while
            }                       // left
            const qint64 left = bench::nowNs();
            QVERIFY(presses.postAndWait(app.window, everyMs, 60000));
            collect(&other, &during, left);
            presses.lonePosted.clear();
            presses.loneHandled.clear();
            loneDue = true;
            // Asleep in the event loop, as the app waits for a press: a polling wait would delay it.
            presses.wait.until([] { return false; }, kViewersPauseMs);
            loneDue = false;
            if (presses.loneHandled.isSet()) {
                lone.append(presses.loneHandled.msSince(presses.lonePosted));
                loneFrame.append(presses.loneToFrame());
            }
            const qint64 lastPress = presses.postedAt(presses.count() - 1);
            for (const bench::Trim &t : bench::trims()) {
                if (t.start >= left) {
                    trimMs.append(t.ms());
                    trimAfterLastPress.append(double(t.start - lastPress) / 1e9);
                }
            }
        }
        const auto most = [](QList<double> values) {
            return values.isEmpty() ? -1.0 : *std::max_element(values.begin(), values.end());
        };
        const QList<double> after = other + during;
        qInfo().noquote() << QStringLiteral("key press right after leaving a 1080p play, %1 rounds of %2 presses "
                                            "posted every %3 ms over the %4 s after leaving: posted->handled median "
                                            "%5 ms, most %6 ms; posted->next frame median %7 ms; the window's own "
                                            "with no player left before: median %8 ms, most %9 ms; heap trims after "
                                            "leaving: %10, took median %11 ms, most %12 ms, began median %13 s after "
                                            "the last press; presses posted while one ran: %14 (most %15 ms); aim: "
                                            "no press waits on a trim: %16; %17")
                                 .arg(rounds)
                                 .arg(pressesFor)
                                 .arg(everyMs)
                                 .arg(pressesFor * everyMs / 1000)
                                 .arg(median(after), 0, 'f', 2)
                                 .arg(most(after), 0, 'f', 1)
                                 .arg(median(frames), 0, 'f', 1)
                                 .arg(median(quiet), 0, 'f', 2)
                                 .arg(most(quiet), 0, 'f', 1)
                                 .arg(trimMs.size())
                                 .arg(median(trimMs, -1.0), 0, 'f', 1)
                                 .arg(most(trimMs), 0, 'f', 1)
                                 .arg(median(trimAfterLastPress, -1.0), 0, 'f', 1)
                                 .arg(during.size())
                                 .arg(most(during), 0, 'f', 1)
                                 .arg(QLatin1String(bench::verdict(during.isEmpty())), bench::loadNote());
        bench::onTrimStart({});
        constexpr double twoFrames = 2 * 1000.0 / 60;
        const double ownFrame = median(frames);
        qInfo().noquote() << QStringLiteral("key press posted as the memory hand-back began (from the trimming "
                                            "thread as the heap trim began, after 3 s without a press), %1 of %2 "
                                            "rounds: posted->its frame median %3 ms, most %4 ms (posted->handled "
                                            "median %5 ms, most %6 ms); floor: posted->next frame of the presses "
                                            "over the 3 s after leaving, median %7 ms; ratio of the most %8; aim: "
                                            "each press's frame within two frames of the floor (%9 ms): %10; %11")
                                 .arg(lone.size())
                                 .arg(rounds)
                                 .arg(median(loneFrame, -1.0), 0, 'f', 1)
                                 .arg(most(loneFrame), 0, 'f', 1)
                                 .arg(median(lone, -1.0), 0, 'f', 2)
                                 .arg(most(lone), 0, 'f', 1)
                                 .arg(ownFrame, 0, 'f', 1)
                                 .arg(most(loneFrame) / ownFrame, 0, 'f', 2)
                                 .arg(ownFrame + twoFrames, 0, 'f', 1)
                                 .arg(QLatin1String(bench::verdict(loneFrame.size() == rounds &&
                                                                   !loneFrame.contains(-1.0) &&
                                                                   most(loneFrame) <= ownFrame + twoFrames)),
                                      bench::loadNote());
    }

    void cpuTimeOfTheFramePath() {
        const int seconds = envInt("TAVIO_BENCH_PLAYER_SECONDS", 60);
        const QUrl link = m_media.url("/clip-1080p60.mp4");
        const QString loadBefore = bench::loadNote();

        // libVLC alone, reading the link: into a dummy video output, which throws the pictures away
        // (the floor: decoding alone), and into its memory output, which copies each picture into one
        // buffer (printed beside it: that copy is a share of what any client of the output pays).
        const PlayCost dummy = libvlcCost(link, seconds, false);
        const PlayCost memory = libvlcCost(link, seconds, true);
        QVERIFY(dummy.cpu > 0 && memory.cpu > 0);

        // Ours: the same decoding with every picture written into a QVideoFrame handed to a sink.
        double ours = 0;
        long faults = 0;
        int frames = 0;
        {
            QVideoSink sink;
            connect(&sink, &QVideoSink::videoFrameChanged, this, [&] { ++frames; });
            LibVLCMediaPlayer player;
            player.setDrawable(&sink);
            player.setMedia(link);
            const double start = cpuSeconds();
            const long faultsBefore = minorFaults();
            player.play();
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < seconds * 1000 && player.state() != VLCMediaPlayer::State::ended)
                QTest::qWait(50);
            ours = cpuSeconds() - start;
            faults = minorFaults() - faultsBefore;
            player.stop();
        }
        const auto perPicture = [](long faults, int pictures) { return pictures > 0 ? double(faults) / pictures : -1; };
        qInfo().noquote() << QStringLiteral("CPU for %1 s of 1080p25: libVLC reading the link into a dummy video "
                                            "output %2 s (the floor), into its memory output (one buffer) %3 s; our "
                                            "frame path into a QVideoSink %4 s (%5 frames); ratio to the floor %6 "
                                            "(aim: within 1.3): %9 (to the memory output %10); minor page faults a "
                                            "picture: ours %11, the dummy output's %12 (a 1080p picture is 760 "
                                            "pages); before: %7, after: %8")
                                 .arg(seconds)
                                 .arg(dummy.cpu, 0, 'f', 2)
                                 .arg(memory.cpu, 0, 'f', 2)
                                 .arg(ours, 0, 'f', 2)
                                 .arg(frames)
                                 .arg(ours / dummy.cpu, 0, 'f', 2)
                                 .arg(loadBefore, bench::loadNote())
                                 .arg(QLatin1String(bench::verdict(ours / dummy.cpu <= 1.3)))
                                 .arg(ours / memory.cpu, 0, 'f', 2)
                                 .arg(perPicture(faults, frames), 0, 'f', 0)
                                 .arg(perPicture(dummy.faults, dummy.pictures), 0, 'f', 0);
    }

    void cpuTimeOfTheOverlayOverThePicture() {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("needs a display: the picture is drawn through OpenGL");
        const int seconds = envInt("TAVIO_BENCH_PLAYER_SECONDS", 60);
        const QUrl file = m_media.url("/clip-1080p60.mp4");

        // Drawn for `seconds` in a shown 1920x1080 window: CPU seconds and frames drawn.
        const auto run = [&](bool overlay) -> std::pair<double, int> {
            VLCPlayerScreenViewModel viewModel(file, std::nullopt, [](float, double) {});
            VLCMediaPlayerControl *control = viewModel.control();
            std::unique_ptr<playertest::PlayerScene> scene;
            if (overlay)
                scene = std::make_unique<playertest::PlayerScene>(&viewModel, QSize(1920, 1080));
            else // the landed frame path: the picture alone
                scene = std::make_unique<playertest::PlayerScene>(
                    "VLCPlayerView", QVariantMap{{QStringLiteral("control"), QVariant::fromValue(control)}},
                    QSize(1920, 1080));
            if (!scene->isLoaded())
                return {-1, 0};
            int drawn = 0;
            connect(&scene->window(), &QQuickWindow::frameSwapped, this, [&] { ++drawn; });
            const double start = cpuSeconds(); // the full screen starts playing as it is shown
            scene->window().show();
            if (!QTest::qWaitForWindowExposed(&scene->window()))
                return {-1, 0};
            control->handleInput(PlayerInput::play()); // the overlay's screen has played already: no change
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < seconds * 1000 && control->player()->state() != VLCMediaPlayer::State::ended) {
                if (overlay)
                    control->handleInput(PlayerInput::play()); // a wake-up: the panel stays up
                QTest::qWait(1000);
            }
            const double used = cpuSeconds() - start;
            control->handleInput(PlayerInput::stop());
            return {used, drawn};
        };
        const auto [picture, pictureFrames] = run(false);
        const auto [withOverlay, overlayFrames] = run(true);
        QVERIFY(picture > 0 && withOverlay > 0);
        qInfo().noquote() << QStringLiteral("CPU for %1 s of 1080p25 in a shown window: the picture alone %2 s (%3 "
                                            "frames drawn); with the transport overlay up %4 s (%5 frames drawn); "
                                            "ratio %6 (aim: within 1.1): %7; %8")
                                 .arg(seconds)
                                 .arg(picture, 0, 'f', 2)
                                 .arg(pictureFrames)
                                 .arg(withOverlay, 0, 'f', 2)
                                 .arg(overlayFrames)
                                 .arg(withOverlay / picture, 0, 'f', 2)
                                 .arg(QLatin1String(bench::verdict(withOverlay / picture <= 1.1)), bench::loadNote());
    }
};

QTEST_MAIN(BenchPlayer)
#include "bench_player.moc"
