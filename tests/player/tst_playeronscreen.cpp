// The player screens as drawn on a real display: the transport overlay over libVLC's picture, the
// step indicator with the scrubbing marker, the pause symbol and the buffering spinner, and the
// trailer page on QtMultimedia over loopback HTTP, and its player brought to a full stop before it
// goes. With TAVIO_SCREENSHOT_DIR set, each look is saved as a PNG there.
#include "FakeMediaPlayer.h"
#include "PlayerMedia.h"
#include "PlayerScene.h"
#include "ReferencePicture.h"
#include "Tavio_tvOS/core/Route.h"
#include "Tavio_tvOS/player/TrailerPlayerViewModel.h"
#include "tests/tools/Patience.h"

#include <QKeyEvent>
#include <QMediaPlayer>
#include <QPointer>
#include <QQmlEngineExtensionPlugin>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <cstdio>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace tavio;
using tavio::test::kPatienceMs;

namespace {

void save(const QImage &shot, const QString &name) {
    if (const QString dir = qEnvironmentVariable("TAVIO_SCREENSHOT_DIR"); !dir.isEmpty())
        QVERIFY(shot.save(dir + QLatin1Char('/') + name));
}

bool isWhite(QRgb c) {
    return qRed(c) > 225 && qGreen(c) > 225 && qBlue(c) > 225;
}
bool isDark(QRgb c) {
    return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40;
}

// A point of an item in window coordinates.
QPoint at(QQuickItem *item, qreal x, qreal y) {
    return item->mapToScene(QPointF(x, y)).toPoint();
}

// The item's box in the 1920 × 1080 scene.
QRectF sceneRect(QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}
QString drawn(QQuickItem *item) {
    const QRectF r = sceneRect(item);
    return QStringLiteral("%1 at x %2-%3, y %4-%5")
        .arg(item->objectName())
        .arg(r.left())
        .arg(r.right())
        .arg(r.top())
        .arg(r.bottom());
}
// Inside the 80 / 60 margins a TV's overscan leaves.
bool insideSafeArea(QQuickItem *item) {
    return QRectF(80, 60, 1920 - 160, 1080 - 120).contains(sceneRect(item));
}

void press(QQuickWindow &window, Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &down);
    QCoreApplication::sendEvent(&window, &up);
}

bool showActive(playertest::PlayerScene &scene) {
    if (!scene.isLoaded())
        return false;
    scene.window().show();
    scene.window().requestActivate();
    // Past QTest's default of 5 s on a busy machine (see kWindowActivationMs).
    return QTest::qWaitForWindowActive(&scene.window(), playertest::kWindowActivationMs);
}

// As the app shows a page: into a window that is up and drawn already. A new window's first frame
// can hold the main thread long enough for GStreamer to give up starting its video surface.
bool appearInADrawnWindow(playertest::PlayerScene &scene) {
    if (!scene.isLoaded())
        return false;
    scene.root()->setVisible(false);
    if (!showActive(scene))
        return false;
    QSignalSpy swapped(&scene.window(), &QQuickWindow::frameSwapped);
    scene.window().update();
    if (!swapped.wait(10000))
        return false;
    scene.root()->setVisible(true);
    scene.root()->forceActiveFocus();
    return true;
}

// The full player screen's model over a hand-driven player, on virtual time.
struct FakePlayerScreen {
    platform::VirtualTimeScheduler scheduler;
    playertest::FakeMediaPlayer *player = nullptr;
    std::unique_ptr<VLCPlayerScreenViewModel> viewModel;

    FakePlayerScreen() {
        auto owned = std::make_unique<playertest::FakeMediaPlayer>();
        player = owned.get();
        viewModel = std::make_unique<VLCPlayerScreenViewModel>(
            std::make_unique<VLCMediaPlayerControl>(QUrl("http://127.0.0.1:1/movie.mkv"), std::move(owned), scheduler),
            std::nullopt, [](float, double) {});
    }
};

// A picture for a sink that no player feeds: the reference frame of a clip.
QVideoFrame frameOf(const QImage &picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGBX8888);
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_RGBX8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), size_t(image.width()) * 4);
    frame.unmap();
    return frame;
}

// What the process writes to its standard error while this lives (GStreamer's own warnings go there
// straight, past Qt's message handler); written on to the real standard error when it goes.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        if (m_file.open()) {
            m_saved = ::dup(STDERR_FILENO);
            ::dup2(m_file.handle(), STDERR_FILENO);
        }
    }
    ~StderrCapture() {
        const QByteArray text = stop();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    bool isCapturing() const { return m_saved >= 0; }
    // Everything written so far; the standard error is the real one again.
    QByteArray stop() {
        if (m_saved < 0)
            return {};
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class TestPlayerOnScreen : public QObject {
    Q_OBJECT
    playertest::PlayerMedia m_media;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_media.start()); }

    void overlayStepAndPauseOverThePicture() {
        VLCPlayerScreenViewModel viewModel(m_media.url("/clip-10min.mp4"), std::nullopt, [](float, double) {});
        playertest::PlayerScene scene(&viewModel, QSize(1920, 1080));
        QVERIFY(showActive(scene));
        VLCMediaPlayerControl *control = viewModel.control();
        QTRY_VERIFY_WITH_TIMEOUT(control->player()->drawable(), 10000); // once playback has been asked for
        int frames = 0;
        connect(control->player()->drawable(), &QVideoSink::videoFrameChanged, this, [&] { ++frames; });
        QQuickItem *remaining = scene.item("remainingLabel");
        QVERIFY(remaining);
        QTRY_VERIFY_WITH_TIMEOUT(frames >= 5 && control->player()->isSeekable() && control->duration() > 0 &&
                                     !remaining->property("text").toString().isEmpty(),
                                 15000);

        // The overlay: woken without a change of state, so it stays for 3 s.
        control->handleInput(PlayerInput::play());
        QQuickItem *panel = scene.item("playbackControlView");
        QQuickItem *bar = scene.item("transportBar");
        QQuickItem *playhead = scene.item("playhead");
        QVERIFY(panel && bar && playhead);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), kPatienceMs);
        QImage shot = scene.window().grabWindow();
        save(shot, "player-overlay.png");
        QVERIFY(isWhite(shot.pixel(at(bar, 2, bar->height() / 2))));          // the played part
        QVERIFY(isWhite(shot.pixel(at(playhead, playhead->width() / 2, 2)))); // the playhead
        QVERIFY(isDark(shot.pixel(QPoint(20, 1075))));                        // the panel's black foot
        QVERIFY(!isDark(shot.pixel(QPoint(960, 400))));                       // the picture

        // Two steps forward: the 5 min indicator on the right, the marker at the target.
        press(scene.window(), Qt::Key_Right);
        press(scene.window(), Qt::Key_Right);
        QQuickItem *indicator = scene.item("moveForwardIndicator");
        QQuickItem *marker = scene.item("scrubbingView");
        QVERIFY(indicator && marker);
        QTRY_COMPARE_WITH_TIMEOUT(indicator->opacity(), 1.0, kPatienceMs);
        QVERIFY(marker->isVisible());
        shot = scene.window().grabWindow();
        save(shot, "player-step.png");
        QVERIFY(isWhite(shot.pixel(at(indicator, indicator->width() - 60, indicator->height() / 2)))); // arrow
        const QColor markerLine(shot.pixel(at(marker, marker->width() / 2, marker->height() - 4)));
        QVERIFY2(markerLine.red() > 200 && markerLine.green() > 180 && markerLine.blue() < 60,
                 qPrintable(markerLine.name()));
        QVERIFY(marker->x() + marker->width() / 2 > 960); // more than half way: 0.6 ahead of the start
        QVERIFY2(insideSafeArea(indicator), qPrintable(drawn(indicator)));

        // A third step reaches the end: the time above the marker stays inside the safe margins.
        press(scene.window(), Qt::Key_Right);
        QQuickItem *markerTime = scene.item("scrubbingLabelBox");
        QVERIFY(markerTime);
        QTRY_VERIFY_WITH_TIMEOUT(marker->x() + marker->width() / 2 > 1800, kPatienceMs);
        QVERIFY2(insideSafeArea(markerTime), qPrintable(drawn(markerTime)));
        QVERIFY2(insideSafeArea(indicator), qPrintable(drawn(indicator)));
        save(scene.window().grabWindow(), "player-step-end.png");
        // Back: the backward indicator on the left, inside the margins too.
        press(scene.window(), Qt::Key_Left);
        QQuickItem *backward = scene.item("moveBackwardIndicator");
        QVERIFY(backward);
        QTRY_COMPARE_WITH_TIMEOUT(backward->opacity(), 1.0, kPatienceMs);
        QVERIFY2(insideSafeArea(backward), qPrintable(drawn(backward)));
        save(scene.window().grabWindow(), "player-step-back.png");

        // Paused: the pause symbol in the middle.
        press(scene.window(), Qt::Key_Space);
        QQuickItem *pause = scene.item("pauseSymbol");
        QVERIFY(pause);
        QTRY_COMPARE_WITH_TIMEOUT(pause->opacity(), 1.0, 10000);
        shot = scene.window().grabWindow();
        save(shot, "player-paused.png");
        QVERIFY(isWhite(shot.pixel(at(pause, 55, 100))) && isWhite(shot.pixel(at(pause, 145, 100))));
        QVERIFY(!isWhite(shot.pixel(at(pause, 100, 100)))); // the gap between the bars
    }

    // The screen asks to play as it appears, before its picture joins the window (Qt Multimedia's
    // sink setup for the window would otherwise come first); the picture's sink follows on the next
    // turn of the event loop.
    void playIsAskedBeforeThePictureIsMade() {
        FakePlayerScreen screen;
        playertest::FakeMediaPlayer *player = screen.player;
        VLCPlayerScreenViewModel &viewModel = *screen.viewModel;
        playertest::PlayerScene scene(&viewModel, QSize(1280, 720));
        QVERIFY(scene.isLoaded());
        QVERIFY(player->commands.isEmpty());
        scene.window().show();
        QCOMPARE(player->commands, QStringList{QStringLiteral("play")});
        QVERIFY(!player->drawable());
        QTRY_VERIFY_WITH_TIMEOUT(player->drawable(), kPatienceMs);
    }

    void bufferingSpinnerOverThePicture() {
        FakePlayerScreen screen;
        playertest::FakeMediaPlayer *player = screen.player;
        VLCPlayerScreenViewModel &viewModel = *screen.viewModel;
        playertest::PlayerScene scene(&viewModel, QSize(1920, 1080));
        QVERIFY(showActive(scene));
        const QImage picture(playertest::PlayerMedia::path("clip-1080p-frame0.png"));
        QVERIFY(!picture.isNull());
        player->reportPlayingAt(0.3f, 5400000);
        QTRY_VERIFY_WITH_TIMEOUT(player->drawable(), kPatienceMs);
        player->drawable()->setVideoFrame(frameOf(picture));
        player->reportState(playertest::FakeMediaPlayer::State::buffering);
        player->reportPlaying(false);
        viewModel.control()->handleInput(PlayerInput::play()); // shows the panel; the fake stays buffering

        QQuickItem *spinner = scene.item("bufferingIndicator");
        QVERIFY(spinner);
        QTRY_VERIFY_WITH_TIMEOUT(spinner->isVisible(), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(scene.item("playbackControlView")->isVisible(), kPatienceMs);
        const QImage shot = scene.window().grabWindow();
        save(shot, "player-buffering.png");
        int white = 0;
        for (int y = 0; y < spinner->height(); y += 2)
            for (int x = 0; x < spinner->width(); x += 2)
                white += isWhite(shot.pixel(at(spinner, x, y))) ? 1 : 0;
        QVERIFY2(white > 20, qPrintable(QString::number(white)));
        QCOMPARE(scene.item("positionLabel")->property("text").toString(), "27:00");
        QCOMPARE(scene.item("remainingLabel")->property("text").toString(), "-1:03:00");
    }

    void trailerShowsItsPictureAndTakesPlayPause() {
        const playertest::ReferencePicture reference(playertest::PlayerMedia::path(QStringLiteral("clip-5s")));
        QVERIFY(reference.isValid());
        // Opened the way the title page opens it: through the trailer route.
        const std::unique_ptr<RoutedScreen> route =
            RouteFactory::view(Route::trailerPlayer(m_media.url("/clip-5s.mp4")));
        auto *viewModel = qobject_cast<TrailerPlayerViewModel *>(route->viewModel());
        QVERIFY(viewModel);
        QMediaPlayer *player = viewModel->control()->player();
        QCOMPARE(player->source(), m_media.url("/clip-5s.mp4"));
        QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
        // A loaded machine can drop most of a 5 s clip's frames as late and reach its end before five
        // have come: played in a loop, the frames keep coming however late the first pass was.
        player->setLoops(QMediaPlayer::Infinite);
        playertest::PlayerScene scene("RouteView", {{QStringLiteral("screen"), QVariant::fromValue(route.get())}},
                                      QSize(1280, 720));
        QQuickItem *output = scene.item("trailerVideoOutput");
        QVERIFY(output);
        int frames = 0;
        connect(output->property("videoSink").value<QVideoSink *>(), &QVideoSink::videoFrameChanged, this,
                [&] { ++frames; });
        QVERIFY(appearInADrawnWindow(scene));
        QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PlayingState, 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(
            frames >= 5,
            qPrintable(QStringLiteral("%1 frames, media status %2").arg(frames).arg(int(player->mediaStatus()))),
            20000);

        // 4:3 in 16:9: 960x720 in the middle, black on both sides.
        const QRect picture(160, 0, 960, 720);
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = scene.window().grabWindow(), reference.agreement(shot, picture) > 0.9), 15000);
        save(shot, "trailer-player.png");
        QVERIFY(isDark(shot.pixel(QPoint(40, 360))) && isDark(shot.pixel(QPoint(1240, 360))));

        // Play/Pause toggles; Menu is left to whoever presented the page.
        press(scene.window(), Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PausedState, kPatienceMs);
        press(scene.window(), Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PlayingState, kPatienceMs);
        QKeyEvent menu(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&scene.window(), &menu);
        QVERIFY(!menu.isAccepted());
    }

    void trailerPausesWhenHiddenOrRemoved() {
        // A long clip, so a trailer that went on playing could not stop at its end meanwhile.
        TrailerPlayerViewModel viewModel(m_media.url("/clip-10min.mp4"));
        QMediaPlayer *player = viewModel.control()->player();
        playertest::PlayerScene scene(
            "TrailerPlayerView", {{QStringLiteral("viewModel"), QVariant::fromValue(&viewModel)}}, QSize(1280, 720));
        QVERIFY(appearInADrawnWindow(scene));
        QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PlayingState, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 500, 15000);

        scene.root()->setVisible(false);
        QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
        scene.root()->setVisible(true);
        QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
        scene.remove();
        QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
        // GStreamer may report a last position or two while it settles without its video output;
        // then the position stands still.
        const auto standsStill = [player] {
            const qint64 at = player->position();
            QTest::qWait(500);
            return player->position() == at;
        };
        QTRY_VERIFY_WITH_TIMEOUT(standsStill(), 5000);
        QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
        const qint64 leftAt = player->position();

        // A new page has a new player, from the start.
        TrailerPlayerViewModel again(m_media.url("/clip-10min.mp4"));
        QVERIFY(again.control()->player() != player);
        QCOMPARE(again.control()->player()->position(), 0);
        playertest::PlayerScene second("TrailerPlayerView",
                                       {{QStringLiteral("viewModel"), QVariant::fromValue(&again)}}, QSize(1280, 720));
        QVERIFY(appearInADrawnWindow(second));
        QTRY_COMPARE_WITH_TIMEOUT(again.control()->player()->playbackState(), QMediaPlayer::PlayingState, 10000);
        QVERIFY(again.control()->player()->position() < leftAt);
        QCOMPARE(player->position(), leftAt);
    }

    // Closed or quit in the middle of a trailer: the player stops with its pipeline and the page's
    // video sink in it, before the page and the player go. A sink left out of the pipeline half
    // started was disposed so ("in READY instead of the NULL state"), keeping what it held.
    void trailerComesToAFullStopBeforeItGoes_data() {
        QTest::addColumn<bool>("quit");
        QTest::newRow("the cover closes") << false;
        QTest::newRow("the app quits") << true; // last: the application has quit after it
    }
    void trailerComesToAFullStopBeforeItGoes() {
        QFETCH(bool, quit);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow window;
        window.resize(1280, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kPatienceMs));
        std::unique_ptr<QQuickItem> item = playertest::trailerCover(engine, window);
        QVERIFY(item);

        StderrCapture printed;
        QVERIFY(printed.isCapturing());
        item->setProperty("trailer", m_media.url("/clip-10min.mp4"));
        QQuickItem *output = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((output = item->findChild<QQuickItem *>(QStringLiteral("trailerVideoOutput"))), 10000);
        QPointer<QMediaPlayer> player =
            qobject_cast<QMediaPlayer *>(output->parentItem()->property("player").value<QObject *>());
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(player->playbackState() == QMediaPlayer::PlayingState && player->position() > 0,
                                 20000);
        // How the player stood as its page went.
        QMediaPlayer::PlaybackState stateAsThePageWent = QMediaPlayer::PlayingState;
        QUrl sourceAsThePageWent;
        connect(output, &QObject::destroyed, this, [&] {
            if (player) {
                stateAsThePageWent = player->playbackState();
                sourceAsThePageWent = player->source();
            }
        });

        if (quit) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QCoreApplication::exec();
            QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
            QVERIFY(player->source().isEmpty());
            item.reset(); // as the app winds down: its pages, then their screens
        } else {
            item->setProperty("trailer", QUrl());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!player, 10000);
        QCOMPARE(stateAsThePageWent, QMediaPlayer::StoppedState);
        QVERIFY(sourceAsThePageWent.isEmpty());
        const QString text = QString::fromLocal8Bit(printed.stop());
        std::fputs(qPrintable(text), stderr);
        QVERIFY2(!text.contains(QLatin1String("instead of the NULL state")), qPrintable(text));
    }
};

QTEST_MAIN(TestPlayerOnScreen)
#include "tst_playeronscreen.moc"
