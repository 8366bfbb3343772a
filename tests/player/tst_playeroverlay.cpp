// The transport overlay and the remote commands on a hand-driven player and virtual time: what the
// overlay shows and when, the touch-surface pan, the step escalation and its indicators.
#include "FakeMediaPlayer.h"
#include "LogCapture.h"
#include "Tavio_tvOS/player/PlayerControlButtonsView.h"
#include "Tavio_tvOS/player/PlayerControlScreenViewModel.h"
#include "Tavio_tvOS/player/PlayerControlViewController.h"
#include "Tavio_tvOS/player/ScrubTimeFormat.h"
#include "Tavio_tvOS/player/VLCMediaPlayerControl.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/RoundTrip.h"
#include "tests/tools/Patience.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tavio;
using namespace std::chrono_literals;
using platform::testing::Recorder;
using playertest::FakeMediaPlayer;
using State = VLCMediaPlayer::State;
using tavio::test::kPatienceMs;

namespace {

// A control over a fake player, with the overlay and the remote-command layer bound to it the way
// the screen binds them: a bar 1000 points wide.
struct Fixture {
    // Declared first so it is destroyed last, after every member that was handed a reference to
    // it.
    platform::VirtualTimeScheduler scheduler;
    // Not owning: the fake belongs to control once moved in, so this pointer is valid only while
    // control lives.
    FakeMediaPlayer *player = nullptr;
    std::unique_ptr<VLCMediaPlayerControl> control;
    std::unique_ptr<PlayerControlViewModel> viewModel;
    std::unique_ptr<PlayerControlViewController> overlay;
    std::unique_ptr<PlayerControlsViewViewModel> commands;

    // Wiring order matters: the overlay gets its view model and bar width before viewDidLoad, and
    // the command layer binds to the same control. Offsets in the tests scale with barWidth, e.g.
    // position 0.25 on a 1200-point bar sits at 300.
    explicit Fixture(qreal barWidth = 1000) {
        auto owned = std::make_unique<FakeMediaPlayer>();
        player = owned.get();
        control = std::make_unique<VLCMediaPlayerControl>(QUrl(QStringLiteral("http://127.0.0.1:1/movie.mkv")),
                                                          std::move(owned), scheduler);
        viewModel = std::make_unique<PlayerControlViewModel>(control.get());
        overlay = std::make_unique<PlayerControlViewController>(scheduler);
        overlay->setViewModel(viewModel.get());
        overlay->setTransportBarWidth(barWidth);
        overlay->viewDidLoad();
        commands = std::make_unique<PlayerControlsViewViewModel>(control.get());
    }
    // The controller reports hidden flags; these two invert them so the checks read as "shown".
    bool panelShown() const { return !overlay->playbackControlViewHidden(); }
    bool markerShown() const { return !overlay->scrubbingViewHidden(); }
};

} // namespace

class TestPlayerOverlay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scrubTime_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0:00";
        QTest::newRow("under a minute") << 5.0 << "0:05";
        QTest::newRow("to the nearest second") << 59.6 << "1:00";
        // The product is taken in float before widening, so it lands just under 3060 s; rounding
        // to the nearest second must still give 51:00.
        QTest::newRow("a float target's 3059.9999 s") << double(0.51f * 6000000.f / 1000.f) << "51:00";
        QTest::newRow("a minute and five") << 65.0 << "1:05";
        QTest::newRow("just under an hour") << 3599.0 << "59:59";
        QTest::newRow("an hour") << 3600.0 << "1:00:00";
        QTest::newRow("over an hour") << 3665.0 << "1:01:05";
        QTest::newRow("many hours") << 36061.0 << "10:01:01";
        QTest::newRow("not a number") << std::nan("") << "--:--";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "--:--";
    }
    void scrubTime() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(scrubTimeText(seconds), text);
    }

    // The two-argument form takes a duration in milliseconds and a fractional target: 7200000 ms
    // at 0.5 is 3600 s, and a zero duration means the length is unknown.
    void scrubTimeOfATarget_data() {
        QTest::addColumn<double>("duration");
        QTest::addColumn<float>("target");
        QTest::addColumn<QString>("text");
        QTest::newRow("half of two hours") << 7200000.0 << 0.5f << "1:00:00";
        QTest::newRow("start") << 7200000.0 << 0.f << "0:00";
        QTest::newRow("length unknown") << 0.0 << 0.99f << "--:--";
    }
    void scrubTimeOfATarget() {
        QFETCH(double, duration);
        QFETCH(float, target);
        QFETCH(QString, text);
        QCOMPARE(scrubTimeText(duration, target), text);
    }

    // The elapsed label pads its minutes ("01:05"), unlike the scrub marker, and the remaining
    // time keeps the sign of its negative report.
    void overlayShowsThePlayersValues() {
        Fixture f(1200);
        QCOMPARE(f.overlay->scrubbingText(), "0:00");
        QVERIFY(!f.overlay->scrubbingGestureEnabled());
        f.player->reportTime(VLCTime(65000));
        // -3600000 - 65000 ms is one hour and 65 s left, shown as -1:01:05.
        f.player->reportRemainingTime(VLCTime(-3600000 - 65000));
        f.player->reportPosition(0.25f);
        QCOMPARE(f.overlay->positionText(), "01:05");
        QCOMPARE(f.overlay->remainingText(), "-1:01:05");
        // 0.25 of the 1200-point bar.
        QCOMPARE(f.overlay->positionOffset(), 300.0);

        f.player->reportSeekable(true);
        QVERIFY(f.overlay->scrubbingGestureEnabled());
        f.player->reportSeekable(false);
        QVERIFY(!f.overlay->scrubbingGestureEnabled());

        f.player->reportState(State::buffering);
        QVERIFY(f.overlay->bufferingAnimating());
        f.player->reportPlaying(true); // still playing while it refills: no spinner
        QVERIFY(!f.overlay->bufferingAnimating());
    }

    // Wake-ups at 0 and 2000 ms move the hide to 5000 ms: still shown at 4999, gone at 5000.
    void panelHidesThreeSecondsAfterTheLastWakeUp() {
        Fixture f;
        QVERIFY(!f.panelShown()); // hidden at load: nothing pending
        f.control->handleInput(PlayerInput::play());
        QVERIFY(f.panelShown());
        f.scheduler.advance(2000ms);
        f.control->handleInput(PlayerInput::pause()); // a second wake-up 2 s after the first
        f.scheduler.advance(2999ms);
        QVERIFY(f.panelShown());
        f.scheduler.advance(1ms);
        QVERIFY(!f.panelShown());

        f.control->handleInput(PlayerInput::stop()); // no wake-up
        QVERIFY(!f.panelShown());
        f.control->handleInput(PlayerInput::togglePlayPause());
        QVERIFY(f.panelShown());
        // Once a hide has passed, every later change of state hides the panel at once.
        f.player->reportState(State::playing);
        QVERIFY(!f.panelShown());
    }

    // 6000000 ms is 100 minutes, so a one-minute step from 0.5 targets 0.51: 510 points on the bar
    // and 3060 s, shown as 51:00.
    void markerAndPanelShowWhileATargetIsPending() {
        Fixture f;
        f.player->reportPlayingAt(0.5f, 6000000);
        f.scheduler.advance(5s);
        QVERIFY(!f.panelShown() && !f.markerShown());

        f.commands->moveForward();
        QVERIFY(f.panelShown() && f.markerShown());
        QCOMPARE(f.overlay->scrubbingOffset(), 510.0);
        QCOMPARE(f.overlay->scrubbingText(), "51:00");

        // Once the scrub delay has passed, the pending target is sent to the player as a single
        // position command.
        f.scheduler.advance(VLCMediaPlayerControl::scrubDelay);
        QCOMPARE(f.player->commands, QStringList{"position 0.51"});
        // Applied: the marker goes; the wake-up that follows keeps the panel for another 3 s.
        QVERIFY(!f.markerShown());
        QVERIFY(f.panelShown());
        f.scheduler.advance(2999ms);
        QVERIFY(f.panelShown());
        f.scheduler.advance(1ms);
        QVERIFY(!f.panelShown());
    }

    // 0.5 on a 1001-point bar is 500.5; the marker must land on 501, not 500.
    void markerOffsetRoundsHalvesAwayFromZero() {
        Fixture f(1001);
        f.player->reportPlayingAt(0.5f, 6000000);
        f.control->handleInput(PlayerInput::scrub(0.f)); // 1001 x 0.5 = 500.5
        QCOMPARE(f.overlay->scrubbingOffset(), 501.0);
    }

    // Until a seekable report arrives, steps show the marker but do not move it; one such report
    // is remembered even after seekable goes false again.
    void markerIgnoresTargetsUntilTheMediaWasSeekable() {
        Fixture f;
        f.player->setWillPlay(true);
        f.player->reportTime(VLCTime(0));
        f.player->reportRemainingTime(VLCTime(-6000000));
        f.commands->moveForward(); // shown, but left where it was
        QVERIFY(f.markerShown());
        QCOMPARE(f.overlay->scrubbingOffset(), 0.0);
        QCOMPARE(f.overlay->scrubbingText(), "0:00");
        f.scheduler.advance(VLCMediaPlayerControl::scrubDelay);

        f.player->reportSeekable(true);
        f.player->reportSeekable(false); // once is enough
        f.commands->moveForward();
        // From position 0, one minute of 100 is 0.01: 10 points on the bar and 60 s.
        QCOMPARE(f.overlay->scrubbingOffset(), 10.0);
        QCOMPARE(f.overlay->scrubbingText(), "1:00");
    }

    // Targets start at 0.5 and move by translation / barWidth x 0.02 per event. A steady swipe of
    // 10, 20, 30 adds 0.0002, 0.0004, 0.0006; -50 takes off 0.001; on a 500-point bar 10 adds
    // 0.0004; 20000 reaches 0.9, and 40000 would pass the end, so the target is held at 0.99.
    void panScrubsByTheTranslationSinceItBegan_data() {
        QTest::addColumn<qreal>("barWidth");
        QTest::addColumn<QList<qreal>>("translations");
        QTest::addColumn<QList<float>>("targets");
        // The translation is the total since the pan began and is added again at every event.
        QTest::newRow("a steady swipe speeds up")
            << qreal(1000) << QList<qreal>{10, 20, 30} << QList<float>{0.5002f, 0.5006f, 0.5012f};
        QTest::newRow("backward") << qreal(1000) << QList<qreal>{-50} << QList<float>{0.499f};
        QTest::newRow("half the width, twice the step") << qreal(500) << QList<qreal>{10} << QList<float>{0.5004f};
        QTest::newRow("a long swipe stops at the end")
            << qreal(1000) << QList<qreal>{20000, 40000} << QList<float>{0.9f, 0.99f};
    }
    void panScrubsByTheTranslationSinceItBegan() {
        QFETCH(qreal, barWidth);
        QFETCH(QList<qreal>, translations);
        QFETCH(QList<float>, targets);
        Fixture f(barWidth);
        f.player->reportPlayingAt(0.5f, 6000000);
        Recorder<float> published(f.control->scrubPositionPublisher());
        for (qreal t : translations)
            f.overlay->scrub(t);
        // mid(1) drops the one value recorded ahead of the events, leaving one target per pan
        // event.
        const QList<float> seen = published.values().mid(1);
        QCOMPARE(seen.size(), targets.size());
        for (qsizetype i = 0; i < seen.size(); ++i)
            QVERIFY2(qAbs(seen.at(i) - targets.at(i)) < 1e-6f, qPrintable(QString::number(seen.at(i), 'g', 9)));
    }

    // Only a stop after playback asks to close, and that request is delivered on a later turn of
    // the event loop; neither the initial stopped state nor the end of the media asks.
    void stopClosesThePlayerTheEndDoesNot() {
        playertest::LogCapture log;
        Fixture f;
        QSignalSpy dismissed(f.overlay.get(), &PlayerControlViewController::dismissRequested);
        f.player->reportState(State::opening);
        f.player->reportState(State::playing);
        f.player->reportState(State::ended);
        QTRY_VERIFY_WITH_TIMEOUT(log.count("State changed: ended") >= 1, kPatienceMs);
        // A dismissal would have been posted to the event loop by now: a call posted later has run.
        QVERIFY(platform::testing::postedCallsRun());
        QCOMPARE(dismissed.size(), 0); // not the stopped it starts in, nor the end
        QCOMPARE(log.count("State changed: ended"), 1);

        f.player->reportState(State::stopped);
        QCOMPARE(dismissed.size(), 0); // on a later turn of the event loop
        QTRY_COMPARE_WITH_TIMEOUT(dismissed.size(), 1, kPatienceMs);
        // One logged stopped is the state the player starts in, the other the one reported here.
        QCOMPARE(log.count("State changed: stopped"), 2);
    }

    // Each press climbs the step through 1, 5, 10, 20 and 30 minutes in its direction and adds it
    // to the pending target; a press the other way starts again at one minute. Only the side last
    // pressed shows a label.
    void steps_data() {
        QTest::addColumn<QString>("presses");
        QTest::addColumn<QStringList>("backward");
        QTest::addColumn<QStringList>("forward");
        QTest::addColumn<QList<float>>("targets");
        // 200 minutes of media at 0.1: one minute is 0.005.
        QTest::newRow("right x3 climbs and sums")
            << "RRR" << QStringList{"", "", ""} << QStringList{"1 min", "5 min", "10 min"}
            << QList<float>{0.105f, 0.13f, 0.18f};
        // From 0.1: +0.005, +0.025, +0.05, +0.1, +0.15, then 30 minutes once more, another 0.15,
        // to 0.58.
        QTest::newRow("right x6 stays at the top")
            << "RRRRRR" << QStringList{"", "", "", "", "", ""}
            << QStringList{"1 min", "5 min", "10 min", "20 min", "30 min", "30 min"}
            << QList<float>{0.105f, 0.13f, 0.18f, 0.28f, 0.43f, 0.58f};
        // The left press after 0.13 is back at one minute: 0.13 - 0.005 = 0.125.
        QTest::newRow("the other way starts again at one")
            << "RRL" << QStringList{"", "", "1 min"} << QStringList{"1 min", "5 min", ""}
            << QList<float>{0.105f, 0.13f, 0.125f};
        QTest::newRow("left, left, then right") << "LLR" << QStringList{"1 min", "5 min", ""}
                                                << QStringList{"", "", "1 min"} << QList<float>{0.095f, 0.07f, 0.075f};
    }
    void steps() {
        QFETCH(QString, presses);
        QFETCH(QStringList, backward);
        QFETCH(QStringList, forward);
        QFETCH(QList<float>, targets);
        Fixture f;
        f.player->reportPlayingAt(0.1f, 12000000);
        Recorder<float> published(f.control->scrubPositionPublisher());
        QStringList seenBackward, seenForward;
        for (QChar press : presses) {
            if (press == QLatin1Char('R'))
                f.commands->moveForward();
            else
                f.commands->moveBackward();
            seenBackward.append(f.commands->moveBackwardLabel());
            seenForward.append(f.commands->moveForwardLabel());
            f.scheduler.advance(1000ms); // well within the 2.5 s wait
        }
        QCOMPARE(seenBackward, backward);
        QCOMPARE(seenForward, forward);
        // As in the pan test, one recorded value precedes the presses and is dropped.
        const QList<float> seen = published.values().mid(1);
        QCOMPARE(seen.size(), targets.size());
        for (qsizetype i = 0; i < seen.size(); ++i)
            QVERIFY2(qAbs(seen.at(i) - targets.at(i)) < 1e-5f, qPrintable(QString::number(seen.at(i))));

        // Applied once, at the sum; both indicators go and the next press starts at one.
        f.scheduler.advance(1500ms);
        // With the loop's last 1000 ms, 1500 ms more completes the 2.5 s wait since the last
        // press, so exactly one position command carries the summed target.
        QCOMPARE(f.player->commands, QStringList{"position " + printedNumber(seen.last())});
        QCOMPARE(f.commands->moveForwardLabel(), QString());
        QCOMPARE(f.commands->moveBackwardLabel(), QString());
        // After the apply the escalation is reset, so a new press is labelled one minute.
        f.commands->moveForward();
        QCOMPARE(f.commands->moveForwardLabel(), "1 min");
    }

    // Up and down are only logged and send nothing to the player; play/pause follows the reported
    // state, sending pause while playing and play once paused, and exit sends stop.
    void remoteCommands() {
        playertest::LogCapture log;
        Fixture f;
        QVERIFY(!f.commands->isPaused());
        f.commands->moveUp();
        f.commands->moveDown();
        QCOMPARE(log.count("up"), 1);
        QCOMPARE(log.count("down"), 1);
        QVERIFY(f.player->commands.isEmpty());

        f.player->reportPlaying(true);
        f.commands->playPauseCommand();
        f.player->reportPlaying(false);
        f.player->reportState(State::paused);
        QVERIFY(f.commands->isPaused());
        f.commands->playPauseCommand();
        f.player->reportState(State::playing);
        QVERIFY(!f.commands->isPaused());
        f.commands->exitCommand();
        QCOMPARE(f.player->commands, (QStringList{"pause", "play", "stop"}));
    }

    // The screen model's appear sends play; leaving the block destroys it before the view model,
    // whose reset must log exactly these two deinit lines in this order.
    void screenPlaysWhenItAppears() {
        playertest::LogCapture log;
        Fixture f;
        {
            PlayerControlScreenViewModel screen(f.control.get());
            screen.appear();
            QCOMPARE(f.player->commands, QStringList{"play"});
            QVERIFY(f.panelShown()); // with a wake-up
        }
        f.viewModel.reset();
        QCOMPARE(log.lines().filter("Deinit", Qt::CaseInsensitive),
                 (QStringList{"[DEINIT] Player control", "[Player] Deinit"}));
    }

    // The control is destroyed while the command layer, the overlay, the view model and a screen
    // model still point at it; every later call and timer must leave it alone. Nothing is
    // asserted: the test passes by not crashing.
    void controlGoingFirstLeavesTheScreensInert() {
        Fixture f;
        f.player->reportPlayingAt(0.5f, 6000000);
        f.commands->moveForward();
        PlayerControlScreenViewModel screen(f.control.get());
        f.control.reset(); // the player screen's view model went first
        f.scheduler.advance(10s);
        f.commands->moveForward();
        f.commands->playPauseCommand();
        f.overlay->scrub(100);
        screen.appear();
        f.scheduler.advance(10s); // and nothing of the control is touched after it went (sanitizers)
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestPlayerOverlay)
#include "tst_playeroverlay.moc"
