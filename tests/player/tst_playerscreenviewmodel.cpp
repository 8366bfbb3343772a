// The player screen's start and finish pipelines on a hand-driven player and virtual time.
#include "FakeMediaPlayer.h"
#include "LogCapture.h"
#include "Tavio_tvOS/player/VLCPlayerScreenViewModel.h"

#include <QTest>

using namespace tavio;
using playertest::FakeMediaPlayer;
using State = VLCMediaPlayer::State;

// Registers the optional failure as a metatype so that QTest::addColumn and QFETCH can carry it as
// a data column, with an empty optional standing for a row where no failure is reported.
Q_DECLARE_METATYPE(std::optional<tavio::PlaybackFailure>)

namespace {

// One call of the finish callback; the defaulted == lets QCOMPARE check a whole QList<Finish>
// field by field.
struct Finish {
    float position;
    double time;
    bool operator==(const Finish &) const = default;
};

// Builds a view model over a FakeMediaPlayer and a virtual-time scheduler, and records each finish
// and failure callback in order so that a test can compare them after driving the player by hand.
struct Fixture {
    platform::VirtualTimeScheduler scheduler;
    FakeMediaPlayer *player = nullptr;
    QList<Finish> finishes;
    QList<PlaybackFailure> failures;
    std::unique_ptr<VLCPlayerScreenViewModel> viewModel;

    explicit Fixture(std::optional<float> initialProgress = std::nullopt) {
        auto owned = std::make_unique<FakeMediaPlayer>();
        // The player's ownership moves into the control and then the view model, so the raw
        // pointer is kept here for the tests to drive the fake.
        player = owned.get();
        auto control = std::make_unique<VLCMediaPlayerControl>(QUrl(QStringLiteral("http://127.0.0.1:1/a.mkv")),
                                                               std::move(owned), scheduler);
        viewModel = std::make_unique<VLCPlayerScreenViewModel>(
            std::move(control), initialProgress,
            [this](float position, double time) {
                finishes.append({position, time});
            },
            [this](const PlaybackFailure &failure) { failures.append(failure); });
    }
    // Only the commands that mention a position, which are the seeks the view model sent, so other
    // player commands do not affect the comparisons.
    QStringList positionCommands() const { return player->commands.filter(QStringLiteral("position")); }
};

} // namespace

class TestPlayerScreenViewModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The saved progress goes to the player unclamped: 1.0 and 1.25 are logged and sent as they
    // are.
    void savedPositionIsAppliedOnceWhenSeekableAndPlaying_data() {
        QTest::addColumn<std::optional<float>>("progress");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("none") << std::optional<float>() << QStringList{} << QStringList{};
        QTest::newRow("0.42") << std::optional<float>(0.42f) << QStringList{"Load position 0.42"}
                              << QStringList{"position 0.42"};
        QTest::newRow("1.0 unclamped") << std::optional<float>(1.f) << QStringList{"Load position 1.0"}
                                       << QStringList{"position 1.0"};
        QTest::newRow("past the end unclamped")
            << std::optional<float>(1.25f) << QStringList{"Load position 1.25"} << QStringList{"position 1.25"};
    }
    // The seek needs both playing and seekable, and it arrives only through the scheduler; a later
    // pause, play or seekable toggle must not send it again.
    void savedPositionIsAppliedOnceWhenSeekableAndPlaying() {
        QFETCH(std::optional<float>, progress);
        QFETCH(QStringList, logged);
        QFETCH(QStringList, commands);
        playertest::LogCapture log;
        Fixture f(progress);
        f.player->reportState(State::opening);
        f.player->reportState(State::playing); // playing, not yet seekable
        f.scheduler.run();
        QVERIFY(f.positionCommands().isEmpty());
        f.player->reportSeekable(true);
        QVERIFY(f.positionCommands().isEmpty()); // delivered on the main queue
        f.scheduler.run();
        QCOMPARE(f.positionCommands(), commands);

        f.player->reportState(State::paused);
        f.player->reportState(State::playing);
        f.player->reportSeekable(false);
        f.player->reportSeekable(true);
        f.scheduler.run();
        QCOMPARE(f.positionCommands(), commands);
        QCOMPARE(log.lines().filter(QStringLiteral("Load position")), logged);
    }

    // The finish reports where playback was when it last played, not any later report. The
    // expected time is the position times reportPlayingAt's second figure: 0.3 × 6000000 =
    // 1800000.
    void finishesOnceAtTheFirstRealStop() {
        playertest::LogCapture log;
        Fixture f(0.1f);
        QVERIFY(f.finishes.isEmpty()); // the player starts stopped
        f.player->reportState(State::opening);
        f.player->reportPlayingAt(0.3f, 6000000);
        f.player->reportState(State::stopped);
        QVERIFY(f.finishes.isEmpty());  // never from inside the player's state change
        // This position comes after the stop, so the finish must still show 0.3.
        f.player->reportPosition(0.4f); // after the stop: not what the report says
        f.scheduler.run();
        QCOMPARE(f.finishes, QList<Finish>{(Finish{0.3f, 1800000})});

        // A second play and stop adds no finish, and the log holds the line only once.
        f.player->reportState(State::playing);
        f.player->reportState(State::stopped);
        f.scheduler.run();
        QCOMPARE(f.finishes.size(), 1);
        QCOMPARE(log.count("[Player] Finished with position: 0.3\n time: 1800000.0"), 1);
    }

    // Reaching the end is not a finish; only the stop that follows it is, with position 1 and time
    // 1 × 5000 = 5000.
    void endIsNoFinishTheStopAfterItIs() {
        Fixture f;
        f.player->reportPlayingAt(0.9f, 5000);
        f.player->reportPosition(1.f);
        f.player->reportTime(VLCTime(5000));
        f.player->reportState(State::ended);
        f.scheduler.run();
        QVERIFY(f.finishes.isEmpty());
        f.player->reportState(State::stopped);
        f.scheduler.run();
        QCOMPARE(f.finishes, QList<Finish>{(Finish{1.f, 5000})});
    }

    // A screen that closes on the stop (the overlay) deletes the view model inside the player's state
    // change; the stop is still reported, once, with where playback was.
    void finishReachesTheCallerWhenTheScreenClosedOnTheStop() {
        Fixture f;
        f.player->reportPlayingAt(0.25f, 8000);
        // The view model is the connection's context, so this handler is dropped along with it;
        // the reset runs inside the player's own state change.
        QObject::connect(f.player, &VLCMediaPlayer::stateChanged, f.viewModel.get(), [&f] {
            if (f.player->state() == State::stopped)
                f.viewModel.reset();
        });
        f.player->reportState(State::stopped);
        // The view model is gone before the scheduler runs, yet the queued finish still arrives
        // with 0.25 × 8000 = 2000.
        QVERIFY(!f.viewModel);
        f.scheduler.run();
        QCOMPARE(f.finishes, QList<Finish>{(Finish{0.25f, 2000})});
    }

    // Only a playback that showed a picture reports a position; before it, a failure reports why
    // (the end of a playlist, which shows nothing, included) and a stop by the viewer reports nothing.
    void withoutAPictureNoPositionIsReported_data() {
        // Each row ends playback before any picture was shown. An end with no picture counts as an
        // unplayable failure, and a plain stop reports nothing.
        QTest::addColumn<State>("end");
        QTest::addColumn<std::optional<PlaybackFailure>>("failure");
        QTest::newRow("error") << State::error << std::optional(PlaybackFailure::refused(404));
        QTest::newRow("ended") << State::ended << std::optional(PlaybackFailure::of(PlaybackFailure::Kind::unplayable));
        QTest::newRow("stopped by the viewer") << State::stopped << std::optional<PlaybackFailure>();
    }
    void withoutAPictureNoPositionIsReported() {
        QFETCH(State, end);
        QFETCH(std::optional<PlaybackFailure>, failure);
        playertest::LogCapture log;
        Fixture f(0.5f);
        f.player->reportState(State::opening);
        // No picture has been shown yet, so this end-of-playlist position must neither reach a
        // finish nor cause a seek.
        f.player->reportPosition(1.f); // where libVLC leaves a playlist: its end
        if (failure)
            f.player->reportFailure(*failure);
        f.player->reportState(end);
        f.player->reportState(State::stopped);
        f.scheduler.run();
        QVERIFY(f.finishes.isEmpty());
        // The failure is reported exactly once, as given, and is logged once; a viewer's stop
        // leaves both the list and the log empty.
        QCOMPARE(f.failures, failure ? QList{*failure} : QList<PlaybackFailure>());
        QVERIFY(f.positionCommands().isEmpty());
        QCOMPARE(log.countStartingWith("[Player] Failed: "), failure ? 1 : 0);

        // After the one report, a further play and stop yields no finish and no second failure.
        f.player->reportState(State::playing); // nothing more after the one report
        f.player->reportState(State::stopped);
        f.scheduler.run();
        QVERIFY(f.finishes.isEmpty());
        QCOMPARE(f.failures.size(), failure ? 1 : 0);
    }

    // A quit (signal, window closed) does not wait for the main loop's next turn, which never comes:
    // where the playback is, or a stop taken and not yet told, is reported before finishNow()
    // returns, once; the player is stopped. Before a picture there is nothing to report.
    void aQuitReportsWhereThePlaybackIsAtOnce_data() {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("stoppedFirst");
        QTest::addColumn<bool>("toldFirst");
        QTest::addColumn<int>("finishesAtQuit");
        QTest::addColumn<bool>("stopsThePlayer");
        // stopsThePlayer is false when the player had already stopped, so finishNow sends a stop
        // only to a player that has not. The time expected in each row is 0.6 × 100000 = 60000.
        QTest::newRow("playing") << true << false << false << 1 << true;
        QTest::newRow("stopped, not yet told") << true << true << false << 1 << false;
        QTest::newRow("stopped and told") << true << true << true << 1 << false;
        QTest::newRow("before its first picture") << false << false << false << 0 << true;
    }
    void aQuitReportsWhereThePlaybackIsAtOnce() {
        QFETCH(bool, picture);
        QFETCH(bool, stoppedFirst);
        QFETCH(bool, toldFirst);
        QFETCH(int, finishesAtQuit);
        QFETCH(bool, stopsThePlayer);
        playertest::LogCapture log;
        Fixture f(0.1f);
        f.player->reportState(State::opening);
        if (picture) {
            f.player->reportPlayingAt(0.6f, 100000);
        } else {
            f.player->reportState(State::buffering);
        }
        if (stoppedFirst)
            f.player->reportState(State::stopped);
        if (toldFirst)
            f.scheduler.run();
        // Clearing the commands leaves only what finishNow sends, so the check for "stop" covers
        // the quit alone.
        f.player->commands.clear();

        // finishNow reports synchronously, with no scheduler run, even where an earlier stop's
        // finish is still queued.
        f.viewModel->finishNow();
        QCOMPARE(f.finishes.size(), finishesAtQuit);
        if (picture)
            QCOMPARE(f.finishes.first(), (Finish{0.6f, 60000}));
        QCOMPARE(f.player->commands.contains(QStringLiteral("stop")), stopsThePlayer);
        QCOMPARE(log.count("[Player] Finished with position: 0.6\n time: 60000.0"), finishesAtQuit);

        // A second quit, a later stop and a scheduler run must add nothing, and the quit path
        // never reports a failure.
        f.viewModel->finishNow();
        f.player->reportState(State::stopped);
        f.scheduler.run();
        QCOMPARE(f.finishes.size(), finishesAtQuit);
        QVERIFY(f.failures.isEmpty());
    }

    // The view model logs one line when it is built and another when it is destroyed; the inner
    // scope ends the fixture's life before the second check.
    void initAndDeinitArePrinted() {
        playertest::LogCapture log;
        {
            Fixture f;
            QCOMPARE(log.lines(), QStringList{"[VLC-PLAYER] Init"});
        }
        QCOMPARE(log.lines(), (QStringList{"[VLC-PLAYER] Init", "[[VLC-PLAYER]] Deinit"}));
    }
};

// Runs the tests without a GUI application object, which the virtual-time scheduler and the fake
// player do not need.
QTEST_GUILESS_MAIN(TestPlayerScreenViewModel)
#include "tst_playerscreenviewmodel.moc"
