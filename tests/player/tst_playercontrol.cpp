// The playback control's own rules on a hand-driven player and virtual time.
#include "FakeMediaPlayer.h"
#include "LogCapture.h"
#include "Tavio_tvOS/player/PrintedNumber.h"
#include "Tavio_tvOS/player/VLCMediaPlayerControl.h"
#include "platform/testing/Recorder.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace tavio;
using platform::testing::Recorder;
using playertest::FakeMediaPlayer;
using State = VLCMediaPlayer::State;

namespace {

// A fake player is driven by hand under a real control on virtual time, so tests move the clock
// only through scheduler.advance. Members are destroyed in reverse order, so the control goes
// before the scheduler it was built with.
struct Fixture {
    platform::VirtualTimeScheduler scheduler;
    // This pointer does not own the fake. After construction the control owns it, so the pointer
    // is valid only while control lives. controlGoneStopsThePendingTarget clears it after
    // resetting control.
    FakeMediaPlayer *player = nullptr;
    std::unique_ptr<VLCMediaPlayerControl> control;

    Fixture() {
        // The raw pointer is taken before std::move hands ownership to the control, because owned
        // is empty afterwards.
        auto owned = std::make_unique<FakeMediaPlayer>();
        player = owned.get();
        // The scheduler passed here is what delays an applied scrub target, which is why the tests
        // advance it by scrubDelay.
        control = std::make_unique<VLCMediaPlayerControl>(QUrl(QStringLiteral("http://127.0.0.1:1/movie.mkv")),
                                                          std::move(owned), scheduler);
    }
};

} // namespace

class TestPlayerControl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Construction only sets the URL as media. The empty command list shows that no play or other
    // command is sent until input asks for one.
    void setsTheUrlAsMediaWithoutPlaying() {
        Fixture f;
        QCOMPARE(f.player->media, QUrl(QStringLiteral("http://127.0.0.1:1/movie.mkv")));
        QVERIFY(f.player->commands.isEmpty());
    }

    // Targets stay within 0 to 0.99. Values of 1.0 and above become 0.99, negatives and NaN become
    // 0, and each infinity goes to the nearer bound.
    void clamp_data() {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("clamped");
        QTest::newRow("inside") << 0.5f << 0.5f;
        QTest::newRow("start") << 0.f << 0.f;
        QTest::newRow("just below the bound") << 0.98f << 0.98f;
        QTest::newRow("the end is never a target") << 1.f << 0.99f;
        QTest::newRow("past the end") << 3.5f << 0.99f;
        QTest::newRow("before the start") << -0.2f << 0.f;
        QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << 0.f;
        QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 0.99f;
        QTest::newRow("minus infinite") << -std::numeric_limits<float>::infinity() << 0.f;
    }
    void clamp() {
        QFETCH(float, x);
        QFETCH(float, clamped);
        QCOMPARE(clampedPosition(x), clamped);
    }

    // Each expected list starts with "stopped" because a recorder first receives the publisher's
    // current value. error maps to stopped and esAdded maps to opening. A mapped state equal to
    // the last one published is dropped, so the sequence opening, stopped, error publishes stopped
    // only once.
    void stateMap_data() {
        QTest::addColumn<QList<State>>("reported");
        QTest::addColumn<QStringList>("published");
        QTest::newRow("each state") << QList<State>{State::opening, State::buffering, State::playing,
                                                    State::paused,  State::ended,     State::stopped}
                                    << QStringList{"stopped", "opening", "buffering", "playing",
                                                   "paused",  "ended",   "stopped"};
        QTest::newRow("error is stopped, no second stopped")
            << QList<State>{State::opening, State::stopped, State::error}
            << QStringList{"stopped", "opening", "stopped"};
        QTest::newRow("error after playing")
            << QList<State>{State::playing, State::error} << QStringList{"stopped", "playing", "stopped"};
        QTest::newRow("stream added is opening, no second opening")
            << QList<State>{State::opening, State::esAdded, State::playing}
            << QStringList{"stopped", "opening", "playing"};
        QTest::newRow("duplicates dropped") << QList<State>{State::playing, State::playing, State::paused}
                                            << QStringList{"stopped", "playing", "paused"};
    }
    // Each reported state goes through the fake's report, and every published state is turned into
    // its name with toString for comparison.
    void stateMap() {
        QFETCH(QList<State>, reported);
        QFETCH(QStringList, published);
        Fixture f;
        Recorder<PlayerState> states(f.control->statePublisher());
        for (State s : reported)
            f.player->reportState(s);
        QStringList names;
        for (PlayerState s : states.values())
            names.append(toString(s));
        QCOMPARE(names, published);
    }

    // The 0.25 reported before subscribing is what the position recorder receives first, so the
    // second 0.25 is a duplicate and is dropped. Seekable starts false, so reporting false adds
    // nothing. Time starts at 0 and "00:00". The remaining text records only its reported value:
    // -3600000 - 65000 = -3665000 ms, shown as -1:01:05.
    void observedValuesStartWithTheCurrentOneAndDropDuplicates() {
        Fixture f;
        f.player->reportPosition(0.25f);
        Recorder<float> positions(f.control->positionPublisher());
        Recorder<bool> seekable(f.control->isSeekablePublisher());
        Recorder<double> times(f.control->timeMillisecondsPublisher());
        Recorder<QString> timeTexts(f.control->timeTextPublisher());
        Recorder<QString> remainingTexts(f.control->remainingTimeTextPublisher());
        f.player->reportPosition(0.25f);
        f.player->reportPosition(0.5f);
        f.player->reportSeekable(false);
        f.player->reportSeekable(true);
        f.player->reportTime(VLCTime(65000));
        f.player->reportTime(VLCTime());      // missing: skipped
        f.player->reportTime(VLCTime(65000)); // same text again: dropped
        f.player->reportRemainingTime(VLCTime(-3600000 - 65000));
        QCOMPARE(positions.values(), (QList<float>{0.25f, 0.5f}));
        QCOMPARE(seekable.values(), (QList<bool>{false, true}));
        QCOMPARE(times.values(), (QList<double>{0, 65000}));
        QCOMPARE(timeTexts.values(), (QStringList{"00:00", "01:05"}));
        QCOMPARE(remainingTexts.values(), (QStringList{"-1:01:05"}));
    }

    // Buffering is published as true only while the state is buffering and the player is not
    // playing. Traced: initial false; buffering while not playing gives true; playing reported
    // gives false; playing and then buffering while still playing stay false and are dropped;
    // playing false gives true again.
    void bufferingOnlyWhileNotPlaying() {
        Fixture f;
        Recorder<bool> buffering(f.control->isBufferingPublisher());
        f.player->reportState(State::buffering); // before playback: true
        f.player->reportPlaying(true);           // buffering while the player still plays: false
        f.player->reportState(State::playing);
        f.player->reportState(State::buffering);
        f.player->reportPlaying(false);
        QCOMPARE(buffering.values(), (QList<bool>{false, true, false, true}));
    }

    // Duration comes from time minus the negative remaining time: 1000 - (-5999000) = 6000000 ms.
    // It is 0 when the player will not play or the time is unknown. An unknown remaining time
    // counts as 0, which gives 1500.
    void duration_data() {
        QTest::addColumn<bool>("willPlay");
        QTest::addColumn<VLCTime>("time");
        QTest::addColumn<VLCTime>("remaining");
        QTest::addColumn<double>("duration");
        QTest::newRow("playing") << true << VLCTime(1000) << VLCTime(-5999000) << 6000000.0;
        QTest::newRow("cannot play") << false << VLCTime(1000) << VLCTime(-5999000) << 0.0;
        QTest::newRow("remaining unknown counts as 0") << true << VLCTime(1500) << VLCTime() << 1500.0;
        QTest::newRow("time unknown") << true << VLCTime() << VLCTime(-1000) << 0.0;
    }
    void duration() {
        QFETCH(bool, willPlay);
        QFETCH(VLCTime, time);
        QFETCH(VLCTime, remaining);
        QFETCH(double, duration);
        Fixture f;
        f.player->setWillPlay(willPlay);
        f.player->reportTime(time);
        f.player->reportRemainingTime(remaining);
        QCOMPARE(f.control->duration(), duration);
    }

    // reportPlayingAt sets position 0.5 of 6000000 ms (100 minutes). A one-level step of 0.01 is
    // therefore one minute and a two-level step of 0.05 is five minutes. The second step adds to
    // the pending 0.51, not to the playing position.
    void stepsAddUpAndOnlyTheLastTargetIsApplied() {
        Fixture f;
        f.player->reportPlayingAt(0.5f, 6000000);
        Recorder<float> targets(f.control->scrubPositionPublisher());
        Recorder<bool> scrubbing(f.control->isScrubbingPublisher());
        f.control->handleInput(PlayerInput::moveForward(MoveLevel::one));
        // The two values are the recorder's first (the current target) and then 0.51.
        QCOMPARE(targets.values().size(), 2);
        QCOMPARE(targets.values().at(1), 0.51f);
        QCOMPARE(scrubbing.values(), (QList<bool>{false, true}));
        f.scheduler.advance(std::chrono::milliseconds(2000));
        f.control->handleInput(PlayerInput::moveForward(MoveLevel::two));
        // In float, 0.51 + 0.05 is not exactly 0.56, hence the tolerance.
        QVERIFY(qAbs(targets.values().at(2) - 0.56f) < 1e-6f);
        f.scheduler.advance(std::chrono::milliseconds(2499));
        QVERIFY(f.player->commands.isEmpty()); // each target restarts the 2.5 s wait
        // This makes 2500 ms since the second target, so exactly one position command goes out. It
        // is compared through printedNumber of the same float.
        f.scheduler.advance(std::chrono::milliseconds(1));
        QCOMPARE(f.player->commands, QStringList{"position " + printedNumber(targets.values().at(2))});
        QCOMPARE(scrubbing.values(), (QList<bool>{false, true, true, false})); // set at every target

        // The increase starts again from the playing position.
        f.player->reportPosition(0.56f);
        // Once the pending target has been applied, the backward step counts from the reported
        // 0.56: 0.56 - 0.01 = 0.55.
        f.control->handleInput(PlayerInput::moveBackward(MoveLevel::one));
        QVERIFY(qAbs(targets.values().last() - 0.55f) < 1e-6f);
    }

    // With the same 100-minute length, level three moves 0.1 (ten minutes) and level five moves
    // 0.3 (thirty minutes). Traced: 0.0002 + 0.0004 + 0.0006 gives 0.5012; 0.1 - 0.3 clamps to 0;
    // 0.5 + 0.1 - 0.05 = 0.55.
    void scrubTargets_data() {
        QTest::addColumn<float>("position");
        QTest::addColumn<QList<PlayerInput>>("inputs");
        QTest::addColumn<float>("target");
        QTest::newRow("scrubs add up") << 0.5f
                                       << QList<PlayerInput>{PlayerInput::scrub(0.0002f), PlayerInput::scrub(0.0004f),
                                                             PlayerInput::scrub(0.0006f)}
                                       << 0.5012f;
        QTest::newRow("past the end") << 0.9f << QList<PlayerInput>{PlayerInput::scrub(0.5f)} << 0.99f;
        QTest::newRow("past the start") << 0.1f << QList<PlayerInput>{PlayerInput::scrub(-0.5f)} << 0.f;
        QTest::newRow("thirty minutes back past the start")
            << 0.1f << QList<PlayerInput>{PlayerInput::moveBackward(MoveLevel::five)} << 0.f;
        QTest::newRow("steps and scrubs mix")
            << 0.5f << QList<PlayerInput>{PlayerInput::moveForward(MoveLevel::three), PlayerInput::scrub(-0.05f)}
            << 0.55f;
    }
    void scrubTargets() {
        QFETCH(float, position);
        QFETCH(QList<PlayerInput>, inputs);
        QFETCH(float, target);
        Fixture f;
        f.player->reportPlayingAt(position, 6000000);
        Recorder<float> targets(f.control->scrubPositionPublisher());
        for (const PlayerInput &input : inputs)
            f.control->handleInput(input);
        // On failure, the message prints the actual last target when it misses by 1e-5 or more.
        QVERIFY2(qAbs(targets.values().last() - target) < 1e-5f, qPrintable(QString::number(targets.values().last())));
        // After scrubDelay, only the last, clamped target is sent, as the single command.
        f.scheduler.advance(VLCMediaPlayerControl::scrubDelay);
        QCOMPARE(f.player->commands, QStringList{"position " + printedNumber(targets.values().last())});
    }

    void stepWithUnknownLengthGoesToTheEnds() {
        Fixture f; // not playing yet: duration 0, the step is infinite
        Recorder<float> targets(f.control->scrubPositionPublisher());
        f.control->handleInput(PlayerInput::moveForward(MoveLevel::one));
        QCOMPARE(targets.values().last(), 0.99f);
        f.scheduler.advance(VLCMediaPlayerControl::scrubDelay);

        // The forward target was applied by the advance above. From an unknown length, the
        // backward step reaches the start the same way.
        f.control->handleInput(PlayerInput::moveBackward(MoveLevel::one));
        QCOMPARE(targets.values().last(), 0.f);
    }

    // The recorder's initial 0 target is not a scrub. Over 10 virtual seconds it neither raises
    // the scrubbing flag nor sends a position command.
    void scrubbingFlagIgnoresTheInitialTarget() {
        Fixture f;
        Recorder<bool> scrubbing(f.control->isScrubbingPublisher());
        Recorder<float> targets(f.control->scrubPositionPublisher());
        f.scheduler.advance(std::chrono::seconds(10));
        QCOMPARE(scrubbing.values(), QList<bool>{false});
        QCOMPARE(targets.values(), QList<float>{0.f});
        QVERIFY(f.player->commands.isEmpty());
    }

    // Play, pause and toggle each wake once. Scrubs and steps also wake once but send nothing
    // until scrubDelay has passed. Stop, setPosition and jumps send their command at once without
    // waking, and setPosition is not clamped. A jump is sent in whole seconds truncated toward
    // zero, so -2999 ms gives -2. A jump of 1e13 ms or NaN sends nothing.
    void commandsAndWakeUps_data() {
        QTest::addColumn<PlayerInput>("input");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("wakeUps");
        QTest::newRow("play") << PlayerInput::play() << false << QStringList{"play"} << 1;
        QTest::newRow("pause") << PlayerInput::pause() << true << QStringList{"pause"} << 1;
        QTest::newRow("toggle while playing") << PlayerInput::togglePlayPause() << true << QStringList{"pause"} << 1;
        QTest::newRow("toggle while paused") << PlayerInput::togglePlayPause() << false << QStringList{"play"} << 1;
        QTest::newRow("stop") << PlayerInput::stop() << true << QStringList{"stop"} << 0;
        QTest::newRow("set position unclamped")
            << PlayerInput::setPosition(1.5f) << true << QStringList{"position 1.5"} << 0;
        QTest::newRow("scrub") << PlayerInput::scrub(0.1f) << true << QStringList{} << 1;
        QTest::newRow("step") << PlayerInput::moveForward(MoveLevel::one) << true << QStringList{} << 1;
        QTest::newRow("jump") << PlayerInput::jumpForward(10000) << true << QStringList{"jump 10"} << 0;
        QTest::newRow("jump truncated toward zero")
            << PlayerInput::jumpForward(-2999) << true << QStringList{"jump -2"} << 0;
        QTest::newRow("jump too far is ignored") << PlayerInput::jumpForward(1e13) << true << QStringList{} << 0;
        QTest::newRow("jump by nan is ignored") << PlayerInput::jumpForward(std::nan("")) << true << QStringList{} << 0;
    }
    void commandsAndWakeUps() {
        QFETCH(PlayerInput, input);
        QFETCH(bool, playing);
        QFETCH(QStringList, commands);
        QFETCH(int, wakeUps);
        Fixture f;
        // The toggle rows choose play or pause from this reported playing flag.
        f.player->reportPlaying(playing);
        Recorder<platform::Void> wakes(f.control->wakeUpPublisher());
        f.control->handleInput(input);
        QCOMPARE(f.player->commands, commands);
        QCOMPARE(wakes.values().size(), wakeUps);
    }

    // The scrubbing flag returns to idle before the wake-up that follows the applied target. By
    // then that wake-up sees the position command already sent: 0.5 + 0.1 = 0.6.
    void appliedTargetWakesUpAfterScrubbingEnds() {
        Fixture f;
        f.player->reportPlayingAt(0.5f, 6000000);
        QStringList order;
        auto a = f.control->isScrubbingPublisher().sink([&](bool s) { order.append(s ? "scrubbing" : "idle"); });
        auto b = f.control->wakeUpPublisher().sink([&](platform::Void) {
            order.append(f.player->commands.isEmpty() ? "wake" : "wake after " + f.player->commands.last());
        });
        f.control->handleInput(PlayerInput::scrub(0.1f));
        f.scheduler.advance(VLCMediaPlayerControl::scrubDelay);
        QCOMPARE(order, (QStringList{"idle", "scrubbing", "wake", "idle", "wake after position 0.6"}));
    }

    // The log gives each jump in seconds with one decimal: 10000 ms reads 10.0 and 1500 ms reads
    // 1.5.
    void jumpPrintsTheSeconds() {
        playertest::LogCapture log;
        Fixture f;
        f.control->handleInput(PlayerInput::jumpForward(10000));
        f.control->handleInput(PlayerInput::jumpForward(1500));
        QCOMPARE(log.lines(), (QStringList{"Seek forward: 10.0", "Seek forward: 1.5"}));
    }

    void controlGoneStopsThePendingTarget() {
        Fixture f;
        f.player->reportPlayingAt(0.5f, 6000000);
        f.control->handleInput(PlayerInput::scrub(0.1f));
        // Destroying the control also destroys the fake it owns, so player is cleared to match.
        f.control.reset();
        f.player = nullptr;
        f.scheduler.advance(VLCMediaPlayerControl::scrubDelay); // nothing left to run into
    }

    // Minutes and seconds are printed with two digits each, hours are added without padding, and
    // fractions of a second are truncated. A negative time gets a minus sign unless it is under a
    // second, so -400 ms reads 00:00. No time at all reads --:--.
    void timeText_data() {
        QTest::addColumn<VLCTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << VLCTime() << "--:--";
        QTest::newRow("zero") << VLCTime(0) << "00:00";
        QTest::newRow("65 s") << VLCTime(65000) << "01:05";
        QTest::newRow("below a second") << VLCTime(999) << "00:00";
        QTest::newRow("hours") << VLCTime(3665000) << "1:01:05";
        QTest::newRow("remaining") << VLCTime(-3665000) << "-1:01:05";
        QTest::newRow("remaining below a second") << VLCTime(-400) << "00:00";
    }
    void timeText() {
        QFETCH(VLCTime, time);
        QFETCH(QString, text);
        QCOMPARE(time.stringValue(), text);
    }

    // If either side is missing, the difference is missing, and its numericValue reads as 0.
    // Otherwise it is a minus b: 1000 - (-5000) = 6000.
    void timeDifference_data() {
        QTest::addColumn<VLCTime>("a");
        QTest::addColumn<VLCTime>("b");
        QTest::addColumn<VLCTime>("difference");
        QTest::newRow("numbers") << VLCTime(1000) << VLCTime(-5000) << VLCTime(6000);
        QTest::newRow("a missing") << VLCTime() << VLCTime(5) << VLCTime();
        QTest::newRow("b missing") << VLCTime(5) << VLCTime() << VLCTime();
    }
    void timeDifference() {
        QFETCH(VLCTime, a);
        QFETCH(VLCTime, b);
        QFETCH(VLCTime, difference);
        QCOMPARE(tavio::timeDifference(a, b), difference);
        QCOMPARE(tavio::timeDifference(a, b).numericValue(), difference.hasValue() ? difference.numericValue() : 0.0);
    }

    // A float prints in its shortest form (0.42), and whole values keep ".0". Exponent form is
    // used for 1e-05 and for large values: for a double at 1e16 but not at 1e10, and for a float
    // already at 1e8.
    void printedNumbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("single");
        QTest::addColumn<QString>("text");
        QTest::newRow("float fraction") << 0.42 << true << "0.42";
        QTest::newRow("float whole") << 1.0 << true << "1.0";
        QTest::newRow("double whole") << 18000.0 << false << "18000.0";
        QTest::newRow("double fraction") << 10.5 << false << "10.5";
        QTest::newRow("small") << 1e-05 << false << "1e-05";
        QTest::newRow("ten digits") << 1e10 << false << "10000000000.0";
        QTest::newRow("large") << 1e16 << false << "1e+16";
        QTest::newRow("large float") << 1e8 << true << "1e+08";
    }
    void printedNumbers() {
        QFETCH(double, value);
        QFETCH(bool, single);
        QFETCH(QString, text);
        QCOMPARE(single ? printedNumber(float(value)) : printedNumber(value), text);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestPlayerControl)
#include "tst_playercontrol.moc"
