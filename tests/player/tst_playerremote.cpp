// The player screen driven by the remote (keys) over real libVLC: it plays when it appears, steps
// are summed and applied once after the wait, Play/Pause toggles, Menu stops and closes with one
// finish report, a drag or the wheel scrubs, and focus never leaves the player.
#include "LogCapture.h"
#include "PlayerMedia.h"
#include "PlayerScene.h"
#include "RecordedPlayer.h"
#include "platform/Scheduler.h"
#include "platform/testing/Recorder.h"
#include "tests/tools/Patience.h"

#include <QKeyEvent>
#include <QQmlEngineExtensionPlugin>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace tavio;
using platform::testing::Recorder;
using tavio::test::kPatienceMs;

namespace {

using playertest::Finish;

// The step indicator and the pause symbol fade out in 0.35 s once they are no longer wanted: gone
// within this (a loaded machine's frames included), or something kept them up.
constexpr int kFadesOutWithinMs = 10000;

// The player screen of one clip in a window, with what it reports.
struct Screen : playertest::RecordedPlayer {
    std::unique_ptr<Recorder<bool>> scrubbing;
    std::unique_ptr<playertest::PlayerScene> scene;

    explicit Screen(const QUrl &url) : RecordedPlayer(url, std::nullopt) {
        scrubbing = std::make_unique<Recorder<bool>>(control()->isScrubbingPublisher());
        scene = std::make_unique<playertest::PlayerScene>(viewModel.get(), QSize(1280, 720));
    }
    bool show() {
        if (!scene->isLoaded())
            return false;
        scene->window().show();
        scene->window().requestActivate();
        return QTest::qWaitForWindowActive(&scene->window(), playertest::kWindowActivationMs);
    }
    QQuickItem *item(const char *name) const { return scene->item(name); }
    bool isPlaying() const { return states->lastValue() == PlayerState::playing; }

    // A press of the remote; afterwards focus must still be inside the player.
    void press(Qt::Key key) {
        // Built by hand: QTest cannot type media keys.
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&scene->window(), &down);
        QCoreApplication::sendEvent(&scene->window(), &up);
        QQuickItem *focused = scene->window().activeFocusItem();
        QVERIFY2(focused && scene->root()->isAncestorOf(focused), "focus left the player");
    }
};

// What the main thread had queued has run, and what that queued in turn, a few rounds deep: a stop's
// report reaches the screen's model from the player's state in two hops.
void runQueuedWork() {
    for (int round = 0; round < 3; ++round) {
        bool ran = false;
        platform::mainScheduler().schedule([&ran] { ran = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ran, kPatienceMs);
    }
}

} // namespace

class TestPlayerRemote : public QObject {
    Q_OBJECT
    playertest::PlayerMedia m_media;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_media.start()); }

    void playsWhenItAppearsAndStepsAreAppliedOnceSummed() {
        Screen s(m_media.url("/clip-10min.mp4"));
        QVERIFY(s.show());
        QTRY_VERIFY_WITH_TIMEOUT(s.isPlaying() && s.player()->isSeekable() && s.control()->duration() > 0, 15000);
        QVERIFY(qAbs(s.control()->duration() - 600000) < 1000);

        QQuickItem *forward = s.item("moveForwardIndicator");
        QQuickItem *marker = s.item("scrubbingView");
        QVERIFY(forward && marker);
        const float start = s.player()->position();
        s.press(Qt::Key_Right);
        s.press(Qt::Key_Right);
        QCOMPARE(forward->property("text").toString(), "5 min");
        QVERIFY(marker->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(forward->opacity(), 1.0, kPatienceMs);
        // 1 + 5 minutes of 10: the target is 0.6 ahead, applied once when the wait ends.
        QTRY_VERIFY_WITH_TIMEOUT(s.scrubbing->lastValue() == false, 15000);
        QCOMPARE(s.scrubbing->values(), (QList<bool>{false, true, true, false}));
        QTRY_VERIFY_WITH_TIMEOUT(s.player()->position() >= start + 0.59f, 10000);
        QVERIFY2(s.player()->position() < start + 0.65f, qPrintable(QString::number(s.player()->position())));
        QCOMPARE(forward->property("text").toString(), QString());
        QVERIFY(!marker->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!forward->isVisible(), kFadesOutWithinMs);

        // Keys that mean nothing here stay here too.
        for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_A})
            s.press(key);
        QVERIFY(s.finishes.isEmpty());
    }

    void playPauseTogglesAndMenuStopsOnce() {
        playertest::LogCapture log;
        Screen s(m_media.url("/clip-10min.mp4"));
        QSignalSpy dismissed(s.scene->root(), SIGNAL(dismissRequested()));
        QVERIFY(s.show());
        QTRY_VERIFY_WITH_TIMEOUT(s.isPlaying(), 15000);

        QQuickItem *pause = s.item("pauseSymbol");
        QVERIFY(pause && !pause->isVisible());
        s.press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(s.states->lastValue() == PlayerState::paused, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pause->opacity(), 1.0, kPatienceMs);
        s.press(Qt::Key_MediaTogglePlayPause);
        QTRY_VERIFY_WITH_TIMEOUT(s.isPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!pause->isVisible(), kFadesOutWithinMs);

        const float resumed = s.player()->position();
        QTRY_VERIFY_WITH_TIMEOUT(s.player()->position() > resumed, 10000); // playing on
        const float before = s.player()->position();
        s.press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(s.finishes.size(), 1, 10000);
        QVERIFY2(s.finishes.first().position >= before, qPrintable(QString::number(s.finishes.first().position)));
        QTRY_COMPARE_WITH_TIMEOUT(dismissed.size(), 1, 5000);
        QCOMPARE(log.count("State changed: stopped"), 2); // the stopped it starts in, then the stop

        s.press(Qt::Key_Escape); // a second Menu: nothing more to report
        runQueuedWork();
        QCOMPARE(s.finishes.size(), 1);
        QCOMPARE(dismissed.size(), 1);
    }

    // Paused, a step moves the picture; the elapsed and remaining times and the playhead go with it.
    void aStepWhilePausedMovesTheTimesAndThePlayhead() {
        Screen s(m_media.url("/clip-10min.mp4"));
        QVERIFY(s.show());
        QTRY_VERIFY_WITH_TIMEOUT(s.isPlaying() && s.player()->isSeekable() && s.control()->duration() > 0, 15000);
        s.press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(s.states->lastValue() == PlayerState::paused, 10000);
        QQuickItem *elapsed = s.item("positionLabel");
        QQuickItem *remaining = s.item("remainingLabel");
        QQuickItem *playhead = s.item("playhead");
        QQuickItem *bar = s.item("transportBar");
        QVERIFY(elapsed && remaining && playhead && bar);
        QVERIFY2(elapsed->property("text").toString().startsWith("00:"),
                 qPrintable(elapsed->property("text").toString()));

        s.press(Qt::Key_Right);
        s.press(Qt::Key_Right); // 1 + 5 minutes of 10
        QTRY_VERIFY_WITH_TIMEOUT(s.scrubbing->lastValue() == false, 15000);
        // The seek may buffer a while (long on a busy machine); then playback is paused again.
        QTRY_COMPARE_WITH_TIMEOUT(s.states->lastValue(), std::optional(PlayerState::paused), 15000);
        const QList<PlayerState> states = s.states->values();
        QVERIFY(states.lastIndexOf(PlayerState::playing) < states.indexOf(PlayerState::paused)); // not played on
        // From the first seconds of the clip to six minutes on: 06:0x played, -03:5x or -04:00 left.
        QTRY_VERIFY_WITH_TIMEOUT(elapsed->property("text").toString().startsWith("06:0"), 5000);
        const QString left = remaining->property("text").toString();
        QVERIFY2(left.startsWith("-03:5") || left == "-04:00", qPrintable(left));
        const qreal along = (playhead->x() + playhead->width() / 2) / bar->width();
        QVERIFY2(qAbs(along - 0.6) < 0.02, qPrintable(QString::number(along)));
    }

    // Minimising unmaps the window; restoring it, or the screen shown again, is no new appearance:
    // a paused playback stays paused.
    void aPausedPlaybackStaysPausedWhenTheScreenComesBack() {
        Screen s(m_media.url("/clip-10min.mp4"));
        QVERIFY(s.show());
        QTRY_VERIFY_WITH_TIMEOUT(s.isPlaying(), 15000);
        s.press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(s.states->lastValue() == PlayerState::paused, 10000);

        s.scene->window().hide();
        QVERIFY(s.show());
        s.scene->root()->setVisible(false);
        s.scene->root()->setVisible(true);
        QTest::qWait(500); // a play asked for would have reached libVLC by now
        QCOMPARE(s.states->lastValue(), std::optional(PlayerState::paused));
        QVERIFY(s.finishes.isEmpty());
    }

    void aSwipeOrTheWheelScrubsForward() {
        Screen s(m_media.url("/clip-10min.mp4"));
        QVERIFY(s.show());
        QTRY_VERIFY_WITH_TIMEOUT(s.isPlaying() && s.player()->isSeekable() && s.control()->duration() > 0, 15000);
        Recorder<float> targets(s.control()->scrubPositionPublisher());
        const float start = s.player()->position();
        QQuickWindow &window = s.scene->window();

        // A notch of the wheel towards the viewer is a short swipe forward: 120 points of the 1100-point bar.
        QWheelEvent notch(QPointF(640, 360), window.mapToGlobal(QPointF(640, 360)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &notch);
        QVERIFY(!targets.values().isEmpty());
        const float byNotch = targets.values().last() - s.player()->position();
        QVERIFY2(qAbs(byNotch - 120.f / 1100 * 0.02f) < 0.001f, qPrintable(QString::number(byNotch)));

        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(300, 360));
        for (int x = 320; x <= 500; x += 20)
            QTest::mouseMove(&window, QPoint(x, 360));
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(500, 360));
        QCOMPARE(s.scrubbing->lastValue(), std::optional(true));
        // Every event adds its whole translation (at most 200 of the 1100-point bar, times 0.02).
        const float ahead = targets.values().last() - start - byNotch;
        QVERIFY2(ahead > 0.f && ahead < 10 * 200.f / 1100 * 0.02f, qPrintable(QString::number(ahead)));
    }
};

QTEST_MAIN(TestPlayerRemote)
#include "tst_playerremote.moc"
