// Playback through real libVLC over loopback HTTP: states, resume, steps, stop and end reports,
// links that must never play, and the memory a gone player hands back.
#include "HostileLinks.h"
#include "LogCapture.h"
#include "PlayerMedia.h"
#include "RecordedPlayer.h"
#include "Tavio_tvOS/player/PlaybackMemory.h"
#include "Tavio_tvOS/player/VLCPlayerScreenViewModel.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/RoundTrip.h"
#include "tests/tools/Patience.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace tavio;
using platform::testing::Recorder;
using tavio::test::kPatienceMs;

namespace {

using playertest::Finish;
using Screen = playertest::RecordedPlayer;
using tavio::PlaybackFailure;

QStringList names(const QList<PlayerState> &states) {
    QStringList out;
    for (PlayerState s : states)
        out.append(toString(s));
    return out;
}

// Every report libVLC has made so far has been applied, and what those reports scheduled has run:
// a report is posted to the main loop and applied there, and a report to the caller is posted once
// more. After a stop, libVLC has nothing more to report: the stop waits for its threads.
bool reportsApplied() {
    return platform::testing::postedCallsRun() && platform::testing::postedCallsRun();
}

} // namespace

class TestVlcPlayer : public QObject {
    Q_OBJECT
    playertest::PlayerMedia m_media;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_media.start()); }

    void opensToPlayingThenPausesAndPlays() {
        Screen s(m_media.url("/clip-5s.mp4"), std::nullopt);
        Recorder<bool> playing(s.control()->isPlayingPublisher());
        s.control()->handleInput(PlayerInput::play());
        QTRY_VERIFY_WITH_TIMEOUT(s.statesInclude(PlayerState::playing), 15000);
        const QStringList opened = names(s.states->values());
        QCOMPARE(opened.first(), "stopped");
        QCOMPARE(opened.at(1), "opening");
        QVERIFY2(!opened.contains("ended") && opened.count("stopped") == 1, qPrintable(opened.join(' ')));
        QVERIFY(s.player()->isSeekable());
        QVERIFY(s.control()->duration() > 4900 && s.control()->duration() < 5100);

        s.control()->handleInput(PlayerInput::togglePlayPause());
        QTRY_COMPARE_WITH_TIMEOUT(s.states->lastValue(), std::optional(PlayerState::paused), 10000);
        QCOMPARE(playing.lastValue(), std::optional(false));
        const float pausedAt = s.player()->position();
        // Paused, the clock stands. A second player plays the clip's last half second meanwhile: it
        // ends only once that much time has run, and by then the paused one has not moved.
        QSignalSpy moved(s.player(), &VLCMediaPlayer::positionChanged);
        QSignalSpy timed(s.player(), &VLCMediaPlayer::timeChanged);
        Screen witness(m_media.url("/clip-5s.mp4"), 0.9f);
        witness.control()->handleInput(PlayerInput::play());
        QTRY_COMPARE_WITH_TIMEOUT(witness.finishes.size(), 1, 20000);
        QCOMPARE(witness.finishes.first().position, 1.f);
        QCOMPARE(moved.size() + timed.size(), 0);
        QCOMPARE(s.player()->position(), pausedAt);
        QCOMPARE(s.states->lastValue(), std::optional(PlayerState::paused));

        s.control()->handleInput(PlayerInput::play());
        QTRY_COMPARE_WITH_TIMEOUT(s.states->lastValue(), std::optional(PlayerState::playing), 10000);
        QCOMPARE(playing.lastValue(), std::optional(true));
        QTRY_VERIFY_WITH_TIMEOUT(s.player()->position() > pausedAt, 10000);
        QVERIFY(s.finishes.isEmpty());
    }

    void resumesAtTheSavedPositionOnce() {
        playertest::LogCapture log;
        Screen s(m_media.url("/clip-10min.mp4"), 0.42f);
        s.control()->handleInput(PlayerInput::play());
        QTRY_COMPARE_WITH_TIMEOUT(log.count("Load position 0.42"), 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(s.player()->position() >= 0.42f, 10000);
        QVERIFY(s.player()->position() < 0.45f);

        s.control()->handleInput(PlayerInput::pause());
        QTRY_COMPARE_WITH_TIMEOUT(s.states->lastValue(), std::optional(PlayerState::paused), 10000);
        s.control()->handleInput(PlayerInput::play());
        QTRY_COMPARE_WITH_TIMEOUT(s.states->lastValue(), std::optional(PlayerState::playing), 10000);
        QVERIFY(reportsApplied()); // a second load would have been posted on the second Playing
        QCOMPARE(log.countStartingWith("Load position"), 1);
    }

    void stepForwardIsAppliedAfterTheWait() {
        Screen s(m_media.url("/clip-10min.mp4"), std::nullopt);
        Recorder<bool> scrubbing(s.control()->isScrubbingPublisher());
        Recorder<float> targets(s.control()->scrubPositionPublisher());
        s.control()->handleInput(PlayerInput::play());
        QTRY_VERIFY_WITH_TIMEOUT(s.statesInclude(PlayerState::playing) && s.control()->duration() > 0, 15000);
        QVERIFY(qAbs(s.control()->duration() - 600000) < 1000);

        // When the target is applied, timed from before the press: a busy machine may be late, never early.
        QElapsedTimer sincePress;
        qint64 appliedAfter = -1;
        auto applied = s.control()->isScrubbingPublisher().sink([&](bool pending) {
            if (!pending && appliedAfter < 0 && sincePress.isValid())
                appliedAfter = sincePress.elapsed();
        });
        const float start = s.player()->position();
        sincePress.start();
        s.control()->handleInput(PlayerInput::moveForward(MoveLevel::one));
        QVERIFY(qAbs(targets.values().last() - (start + 0.1f)) < 0.002f);
        QCOMPARE(scrubbing.lastValue(), std::optional(true));
        QTRY_VERIFY_WITH_TIMEOUT(s.player()->position() >= start + 0.095f, 15000);
        QVERIFY(s.player()->position() < start + 0.12f);
        QCOMPARE(scrubbing.lastValue(), std::optional(false));
        // 2.5 s on a coarse timer, which may fire up to 5 % early.
        QVERIFY2(appliedAfter >= 2375, qPrintable(QString::number(appliedAfter)));
    }

    void aSeekCountsAtOnceForTheNextStep() {
        Screen s(m_media.url("/clip-10min.mp4"), std::nullopt);
        Recorder<float> targets(s.control()->scrubPositionPublisher());
        s.control()->handleInput(PlayerInput::play());
        QTRY_VERIFY_WITH_TIMEOUT(s.player()->isSeekable() && s.control()->duration() > 0, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(s.states->lastValue(), std::optional(PlayerState::playing), 15000);

        // libVLC may take a while to report where a seek went; the next step starts from the target.
        s.control()->handleInput(PlayerInput::setPosition(0.6f));
        QVERIFY2(qAbs(s.player()->position() - 0.6f) < 0.005f, qPrintable(QString::number(s.player()->position())));
        s.control()->handleInput(PlayerInput::moveForward(MoveLevel::one));
        QVERIFY2(qAbs(targets.values().last() - 0.7f) < 0.005f, qPrintable(QString::number(targets.values().last())));
    }

    void stopReportsThePositionBeforeTheStopOnce() {
        Screen s(m_media.url("/clip-10min.mp4"), 0.3f);
        s.control()->handleInput(PlayerInput::play());
        // A play reports its position only once it has shown a picture, which a loaded machine may draw
        // well after the position has moved on.
        QTRY_VERIFY_WITH_TIMEOUT(s.player()->hasShownPicture() && s.player()->position() >= 0.3f, 30000);
        // Playing on from there: libVLC reports a time after the picture.
        QSignalSpy timed(s.player(), &VLCMediaPlayer::timeChanged);
        QVERIFY(timed.wait(10000));
        const float before = s.player()->position();
        s.control()->handleInput(PlayerInput::stop());
        QTRY_COMPARE_WITH_TIMEOUT(s.finishes.size(), 1, 10000);
        const Finish finish = s.finishes.first();
        QVERIFY2(finish.position >= before && finish.position < before + 0.005f,
                 qPrintable(QString::number(finish.position)));
        QVERIFY2(qAbs(finish.time - finish.position * 600000) < 1500, qPrintable(QString::number(finish.time)));
        QCOMPARE(s.player()->position(), finish.position); // libVLC itself has none after a stop

        s.control()->handleInput(PlayerInput::stop());
        QVERIFY(reportsApplied());
        QCOMPARE(s.finishes.size(), 1);
        QCOMPARE(names(s.states->values()).count("stopped"), 2);
    }

    void endIsPublishedAndTheStopAfterItReportsTheEnd() {
        Screen s(m_media.url("/clip-5s.mp4"), 0.8f);
        QList<int> finishesAtEnd;
        auto atEnd = s.control()->statePublisher().sink([&](PlayerState state) {
            if (state == PlayerState::ended)
                finishesAtEnd.append(int(s.finishes.size()));
        });
        s.control()->handleInput(PlayerInput::play());
        QTRY_COMPARE_WITH_TIMEOUT(s.finishes.size(), 1, 20000);
        QCOMPARE(finishesAtEnd, QList<int>{0});
        const QStringList seen = names(s.states->values());
        QCOMPARE(seen.mid(seen.size() - 2), (QStringList{"ended", "stopped"}));
        QCOMPARE(s.finishes.first().position, 1.f);
        QVERIFY2(qAbs(s.finishes.first().time - 5000) < 100, qPrintable(QString::number(s.finishes.first().time)));
        // The screen closing stops the player: libVLC's last reports are in, and bring nothing more.
        s.control()->handleInput(PlayerInput::stop());
        QVERIFY(reportsApplied());
        QCOMPARE(s.finishes.size(), 1);
        QCOMPARE(names(s.states->values()), seen);
    }

    // A link that never shows a picture reports why, once, and no position: an expired link, a
    // redirect out of the web, or a playlist of this machine's files. Nothing local is opened: the
    // file they point at is a clip that would play.
    void linksThatNeverPlayReportWhyAndNoPosition_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<PlaybackFailure>("failure");
        const auto links = playertest::serveHostileLinks(m_media.service(), m_media.path("clip-5s.mp4"));
        for (const playertest::HostileLink &link : links)
            QTest::newRow(link.name) << link.path << link.failure;
    }
    void linksThatNeverPlayReportWhyAndNoPosition() {
        QFETCH(QByteArray, path);
        QFETCH(PlaybackFailure, failure);
        playertest::LogCapture log;
        Screen s(m_media.url(path.constData()), 0.5f);
        s.control()->handleInput(PlayerInput::play());
        QTRY_COMPARE_WITH_TIMEOUT(s.failures.size(), 1, 15000);
        QCOMPARE(s.failures.first(), failure);
        // The screen closing stops the player: libVLC's last reports are in, and bring nothing more.
        s.control()->handleInput(PlayerInput::stop());
        QVERIFY(reportsApplied());
        QCOMPARE(s.failures.size(), 1);
        QVERIFY(s.finishes.isEmpty());
        QVERIFY(!s.player()->hasShownPicture());
        const QStringList seen = names(s.states->values());
        QVERIFY2(seen.first() == "stopped" && seen.last() == "stopped" && seen.count("stopped") == 2 &&
                     !seen.contains("playing") && !seen.contains("ended"),
                 qPrintable(seen.join(' ')));
        QCOMPARE(log.countStartingWith("Load position"), 0);
        QCOMPARE(log.count("[Player] Failed: " + failure.description()), 1);
        // The failure says why; it never names the link, which is signed.
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QString::fromLatin1(path)), qPrintable(line));
    }

    // Redirects within the web play, and so does a server that ignores ranges (resuming skips the
    // bytes before the saved position).
    void redirectsWithinTheWebAndServersWithoutRangesPlay_data() {
        QTest::addColumn<QByteArray>("path");
        fakes::FakeService &service = m_media.service();
        QFile clip(m_media.path("clip-10min.mp4"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        service.serveFile("/whole.mp4", clip.readAll(), false);
        service.route("/moved.mp4", fakes::Reply::withStatus(302).header("Location", "/clip-10min.mp4"));
        QTest::newRow("redirected") << QByteArray("/moved.mp4");
        QTest::newRow("no ranges") << QByteArray("/whole.mp4");
    }
    void redirectsWithinTheWebAndServersWithoutRangesPlay() {
        QFETCH(QByteArray, path);
        Screen s(m_media.url(path.constData()), 0.42f);
        s.control()->handleInput(PlayerInput::play());
        QTRY_VERIFY_WITH_TIMEOUT(s.player()->hasShownPicture() && s.player()->position() >= 0.42f, 15000);
        QVERIFY(s.player()->position() < 0.45f);
        s.control()->handleInput(PlayerInput::stop());
        QTRY_COMPARE_WITH_TIMEOUT(s.finishes.size(), 1, 10000);
        QVERIFY(s.failures.isEmpty());
    }

    // A player gone hands its memory back once the viewer is still; a player made before that drops
    // the hand-back, which would hold the new play's allocations while it runs.
    void aNewPlayerDropsTheWaitingHandBack() {
        { Screen gone(m_media.url("/clip-5s.mp4"), std::nullopt); }
        QVERIFY(PlaybackMemory::releasePending());
        {
            Screen next(m_media.url("/clip-5s.mp4"), std::nullopt);
            QVERIFY(!PlaybackMemory::releasePending());
        }
        QVERIFY(PlaybackMemory::releasePending());
        QTRY_VERIFY_WITH_TIMEOUT(!PlaybackMemory::releasePending(), 60000);
    }

    // A gone player's pictures and decoder buffers go back to the system without a walk of the heap:
    // by the time the viewer has been still long enough for the hand-back, most of what the play
    // added is gone already; the hand-back that follows gives back what is left, under locks that
    // allocating threads (the GUI thread too) may wait for, and so must be brief. On jemalloc each
    // picture written through the frame path reuses pages a freed picture had, instead of touching
    // fresh ones (a 1080p picture is 760 pages, each a fault on first touch), and the hand-back is its
    // purge; on the C library's heap the pictures have pages of their own that go back as each is
    // freed, and the hand-back is its walk. The heap is told by what jemalloc's control call answers,
    // not by its name, which the child's own stand-in answers to on either heap. In a process built
    // without the sanitizers, whose heap would stand in for the app's allocator; the hand-back is
    // judged by its thread's CPU time, which a busy machine does not stretch as it stretches the wall
    // clock.
    void aGonePlayersMemoryGoesBackWithABriefWalk_data() {
        QTest::addColumn<QString>("child");
        QTest::addColumn<bool>("jemalloc");
        QTest::addColumn<qint64>("handBackCpuUs"); // at most
        // jemalloc's purge finds little left: at most 5 ms. The C library's walk takes 4-6 ms of the
        // child's small heap, under the heap's lock: at most a frame.
        QTest::newRow("jemalloc") << QStringLiteral(TAVIO_PLAYBACK_MEMORY_CHILD) << true << qint64(5000);
        QTest::newRow("the C library's heap")
            << QStringLiteral(TAVIO_PLAYBACK_MEMORY_CHILD_LIBC) << false << qint64(16000);
    }
    void aGonePlayersMemoryGoesBackWithABriefWalk() {
        QFETCH(QString, child);
        QFETCH(bool, jemalloc);
        QFETCH(qint64, handBackCpuUs);
        QProcess process;
        process.start(child, {m_media.path("clip-1080p.mp4")});
        QVERIFY(process.waitForFinished(3 * tavio::test::kPatienceMs));
        const QByteArray printed = process.readAllStandardOutput().trimmed();
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 process.readAllStandardError().constData());
        QMap<QByteArray, qint64> figure;
        for (const QByteArray &pair : printed.split(' ')) {
            const qsizetype equals = pair.indexOf('=');
            figure.insert(pair.left(equals), pair.mid(equals + 1).toLongLong());
        }
        // The hand-back of the heap the child runs on.
        QVERIFY2(figure.value("purged", -1) == (jemalloc ? 1 : 0), printed.constData());
        const qint64 added = figure.value("playing") - figure.value("before");
        // 1080p decoding holds tens of megabytes, most of it in blocks of a megabyte or more.
        QVERIFY2(added >= 16 * 1024, printed.constData());
        // The thread that writes the pictures faults a few pages a picture where it reuses a freed
        // picture's pages, and 760 where each picture gets fresh ones (-1: not measured).
        QVERIFY2(figure.value("faultsPerPicture") >= 0, printed.constData());
        if (jemalloc)
            QVERIFY2(figure.value("faultsPerPicture") < 760 / 2, printed.constData());
        // As the hand-back begins: at most a quarter of it still held.
        QVERIFY2(figure.value("gone") - figure.value("before") <= added / 4, printed.constData());
        // The hand-back's work, within the row's bound.
        QVERIFY2(figure.value("trimCpuUs") <= handBackCpuUs,
                 qPrintable(QStringLiteral("at most %1 us of CPU: %2").arg(handBackCpuUs).arg(printed)));
    }

    // Stopped by the viewer before its first picture: nothing to save, nothing to tell.
    void stopBeforeThePictureReportsNothing() {
        playertest::LogCapture log;
        fakes::FakeService &service = m_media.service();
        QFile clip(m_media.path("clip-5s.mp4"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        service.route("/slow.mp4", fakes::Reply::withBody(clip.readAll(), "video/mp4").delayed(3000));
        Screen s(m_media.url("/slow.mp4"), 0.5f);
        s.control()->handleInput(PlayerInput::play());
        QTRY_VERIFY_WITH_TIMEOUT(s.statesInclude(PlayerState::opening), 10000);
        QVERIFY(service.waitForRequests(1, kPatienceMs) || service.hits("/slow.mp4") > 0);
        s.control()->handleInput(PlayerInput::stop());
        QTRY_COMPARE_WITH_TIMEOUT(names(s.states->values()).count("stopped"), 2, 10000);
        // Told in place of a report, on the turn a report would have come.
        QTRY_COMPARE_WITH_TIMEOUT(log.count("[Player] Stopped before its first picture: nothing to save"), 1, 10000);
        QVERIFY(reportsApplied());
        QVERIFY(s.finishes.isEmpty());
        QVERIFY(s.failures.isEmpty());
    }

    // Ending the presentation from a player callback deletes the player while it reports: the caller
    // does it in the report's callback, a screen that closes on the stop does it inside the state
    // change. Nothing may touch the deleted player afterwards (the sanitizers catch it).
    void screenClosedFromAPlayerCallback_data() {
        QTest::addColumn<bool>("inFinishCallback");
        QTest::newRow("in the report's callback") << true;
        QTest::newRow("inside the state change") << false;
    }
    void screenClosedFromAPlayerCallback() {
        QFETCH(bool, inFinishCallback);
        std::unique_ptr<VLCPlayerScreenViewModel> viewModel;
        QList<PlaybackFailure> failures;
        viewModel = std::make_unique<VLCPlayerScreenViewModel>(
            QUrl(QStringLiteral("http://127.0.0.1:1/unreachable.mp4")), 0.5f, [](float, double) {},
            [&viewModel, &failures, inFinishCallback](const PlaybackFailure &failure) {
                failures.append(failure);
                if (inFinishCallback)
                    viewModel.reset();
            });
        VLCMediaPlayer *player = viewModel->control()->player();
        if (!inFinishCallback) {
            connect(player, &VLCMediaPlayer::stateChanged, viewModel.get(), [&viewModel, player] {
                if (VLCMediaPlayerControl::playerState(player->state()) == PlayerState::stopped)
                    viewModel.reset();
            });
        }
        viewModel->control()->handleInput(PlayerInput::play());
        QTRY_VERIFY_WITH_TIMEOUT(!viewModel && failures.size() == 1, 15000);
        // The player is gone with its libVLC threads; what it had posted has run.
        QVERIFY(reportsApplied());
        QCOMPARE(failures, QList{PlaybackFailure::of(PlaybackFailure::Kind::unreachable)});
    }
};

QTEST_GUILESS_MAIN(TestVlcPlayer)
#include "tst_vlcplayer.moc"
