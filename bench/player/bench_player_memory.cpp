// Memory that playback leaves behind: resident memory over rounds of playing 1080p for a while and
// leaving the player by Menu, in one engine and one shown window as the app has, each round's
// figure beside the one before any play (the player prepared, as at home). Aim: back within 30 MiB
// of it after leaving, and no growth from round to round. What is held as each round's hand-back
// begins (aim: at most 70 MiB beside home), and how long each hand-back takes (aim: at most 5 ms).
// The same for trailers: rounds of a trailer's page (Qt Multimedia's player on GStreamer) opened as
// the title page's trailer cover opens it and closed again; aim: no growth from round to round.
// Growth is the least-squares slope of the figures after leaving over the rounds after the first
// (which maps the codecs once), judged with its own standard error: a leak of tens of KB a round
// shows within 20 rounds, where the last round beside the first would hide it in the noise. Before
// each reading the QML engine's garbage is collected, the fake host's log of requests cleared and
// the memory the player freed handed back (the app does it once the viewer is still for a while),
// so that the figure holds what stays, not what a later collection would free or what the measuring
// adds. TAVIO_BENCH_PLAYER_MEMORY_ROUNDS (default 20) and TAVIO_BENCH_PLAYER_MEMORY_PLAY_MS
// (default 3000) set the rounds and how long each plays.
#include "Tavio_tvOS/player/PlaybackMemory.h"
#include "Tavio_tvOS/player/VLCPlayerScreenViewModel.h"
#include "bench/BenchFigures.h"
#include "bench/ThreadStamps.h"
#include "bench/TrimStamps.h"
#include "tests/player/PlayerMedia.h"
#include "tests/player/PlayerScene.h"

#include <QFile>
#include <QMediaPlayer>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

// As the app's main() does first.
static const bool heapsLimited = (tavio::PlaybackMemory::limitHeaps(), true);

using namespace tavio;
using bench::envInt;
using bench::residentKiB;

class BenchPlayerMemory : public QObject {
    Q_OBJECT
    playertest::PlayerMedia m_media;

    // Before a reading: the engine's unreferenced objects collected and deleted, the round's requests
    // dropped from the fake host's log, then frames without the player and, once a player went at
    // `left` (on bench::nowNs()'s clock), the memory it freed given back.
    void settle(QQmlEngine &engine, qint64 left = -1) {
        m_media.service().clearRequests();
        engine.collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (left < 0) {
            QTest::qWait(1500);
            return;
        }
        const auto handedBack = [left] {
            const QList<bench::Trim> all = bench::trims();
            return std::any_of(all.begin(), all.end(),
                               [left](const bench::Trim &t) { return t.start >= left && t.end > 0; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(handedBack(), 30000);
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("TAVIO_TEST_MEDIA_DIR", TAVIO_BENCH_MEDIA_DIR);
        QVERIFY(m_media.start({"clip-1080p60.mp4"}));
    }

    void memoryOverPlayAndLeaveRounds() {
        const int rounds = envInt("TAVIO_BENCH_PLAYER_MEMORY_ROUNDS", 20);
        const int playMs = envInt("TAVIO_BENCH_PLAYER_MEMORY_PLAY_MS", 3000);
        const QString loadBefore = bench::loadNote();
        const QUrl url = m_media.url("/clip-1080p60.mp4");
        playertest::PreparedWindow app(QSize(1920, 1080));
        QVERIFY(app.open());
        QQmlEngine &engine = app.engine;
        QQuickWindow &window = app.window;
        QQmlComponent screen(&engine);
        screen.setData("import Tavio\nVLCPlayerScreenView {}\n", QUrl(QStringLiteral("qrc:/bench-player/Screen.qml")));
        QVERIFY2(screen.isReady(), qPrintable(screen.errorString()));
        QTest::qWait(3000);
        settle(engine);
        const qint64 home = residentKiB();
        const qint64 homeFiles = residentKiB(0, "RssFile:");

        QList<qint64> after;
        QList<qint64> held; // as each round's hand-back began
        QList<double> handBackMs;
        std::atomic<qint64> atHandBack{-1};
        bench::onTrimStart([&atHandBack] { atHandBack = residentKiB(); });
        qint64 files = homeFiles; // mapped files after the last round
        for (int round = 1; round <= rounds; ++round) {
            auto viewModel = std::make_unique<VLCPlayerScreenViewModel>(url, std::nullopt, [](float, double) {});
            std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(screen.createWithInitialProperties(
                {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel.get())}})));
            QVERIFY(item);
            item->setParentItem(window.contentItem());
            item->setSize(window.size());
            item->forceActiveFocus();
            VLCMediaPlayer *player = viewModel->control()->player();
            QTRY_VERIFY_WITH_TIMEOUT(player->hasShownPicture(), 10000);
            QTest::qWait(playMs);
            const qint64 playing = residentKiB();
            const qint64 left = bench::nowNs();
            QTest::keyClick(&window, Qt::Key_Escape); // Menu: stop, and the screen asks to close
            QTRY_VERIFY_WITH_TIMEOUT(player->state() == VLCMediaPlayer::State::stopped, 10000);
            item.reset();
            viewModel.reset();
            atHandBack = -1;
            settle(engine, left);
            after.append(residentKiB());
            held.append(atHandBack.load());
            for (const bench::Trim &t : bench::trims()) {
                if (t.start >= left)
                    handBackMs.append(t.ms());
            }
            files = residentKiB(0, "RssFile:");
            std::printf(
                "round %d: resident %.1f MiB while playing, %.1f MiB as the hand-back began (%+.1f MiB beside "
                "home), %.1f MiB after leaving (%+.1f MiB beside home %.1f MiB, of which mapped files %+.1f MiB)\n",
                round, double(playing) / 1024, double(held.last()) / 1024, double(held.last() - home) / 1024,
                double(after.last()) / 1024, double(after.last() - home) / 1024, double(home) / 1024,
                double(files - homeFiles) / 1024);
            std::fflush(stdout);
        }
        bench::onTrimStart({});
        const qint64 worst = *std::max_element(after.begin(), after.end());
        const qint64 mostHeld = *std::max_element(held.begin(), held.end());
        const double longest = handBackMs.isEmpty() ? -1 : *std::max_element(handBackMs.begin(), handBackMs.end());
        std::printf("resident memory held after leaving the player until its hand-back (3 s without a press), %d "
                    "rounds: median %+.1f MiB, most %+.1f MiB beside home (aim: at most 70 MiB): %s; the hand-backs "
                    "took median %.2f ms, most %.2f ms (aim: at most 5 ms): %s; before: %s, after: %s\n",
                    rounds, double(bench::median(held) - home) / 1024, double(mostHeld - home) / 1024,
                    bench::verdict(mostHeld - home <= 70 * 1024), bench::median(handBackMs, -1.0), longest,
                    bench::verdict(!handBackMs.isEmpty() && longest <= 5), qPrintable(loadBefore),
                    qPrintable(bench::loadNote()));
        std::printf(
            "resident memory after leaving the player, %d rounds: home %.1f MiB, first round %.1f MiB, last "
            "%.1f MiB (%+.1f MiB beside home, of which mapped files %+.1f MiB), most %.1f MiB (aim: within 30 MiB "
            "of home): %s; %s; before: %s, after: %s\n",
            rounds, double(home) / 1024, double(after.first()) / 1024, double(after.last()) / 1024,
            double(after.last() - home) / 1024, double(files - homeFiles) / 1024, double(worst) / 1024,
            bench::verdict(worst <= home + 30 * 1024), qPrintable(bench::trendNote(bench::trend(after, 1))),
            qPrintable(loadBefore), qPrintable(bench::loadNote()));
        std::fflush(stdout);
    }

    void memoryOverTrailerRounds() {
        const int rounds = envInt("TAVIO_BENCH_PLAYER_MEMORY_ROUNDS", 20);
        const int playMs = envInt("TAVIO_BENCH_PLAYER_MEMORY_PLAY_MS", 3000);
        const QString loadBefore = bench::loadNote();
        const QUrl url = m_media.url("/clip-1080p60.mp4");
        playertest::PreparedWindow app(QSize(1920, 1080));
        QVERIFY(app.open());
        // The title page's trailer cover, in the app's one engine and window.
        const std::unique_ptr<QQuickItem> item = playertest::trailerCover(app.engine, app.window);
        QVERIFY(item);
        QTest::qWait(3000);
        settle(app.engine);
        const qint64 before = residentKiB();

        QList<qint64> after;
        for (int round = 1; round <= rounds; ++round) {
            item->setProperty("trailer", url);
            QQuickItem *output = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((output = item->findChild<QQuickItem *>(QStringLiteral("trailerVideoOutput"))),
                                     10000);
            QPointer<QMediaPlayer> player =
                qobject_cast<QMediaPlayer *>(output->parentItem()->property("player").value<QObject *>());
            QVERIFY(player);
            QTRY_VERIFY_WITH_TIMEOUT(player->playbackState() == QMediaPlayer::PlayingState && player->position() > 0,
                                     20000);
            QTest::qWait(playMs);
            const qint64 playing = residentKiB();
            const qint64 left = bench::nowNs();
            item->setProperty("trailer", QUrl()); // the cover closes
            QTRY_VERIFY_WITH_TIMEOUT(!player, 10000);
            settle(app.engine, left);
            after.append(residentKiB());
            std::printf("trailer round %d: resident %.1f MiB while playing, %.1f MiB after closing (%+.1f MiB beside "
                        "before any trailer %.1f MiB)\n",
                        round, double(playing) / 1024, double(after.last()) / 1024,
                        double(after.last() - before) / 1024, double(before) / 1024);
            std::fflush(stdout);
        }
        std::printf("resident memory after closing a trailer, %d rounds: before any %.1f MiB, first round %.1f MiB, "
                    "last %.1f MiB; %s; before: %s, after: %s\n",
                    rounds, double(before) / 1024, double(after.first()) / 1024, double(after.last()) / 1024,
                    qPrintable(bench::trendNote(bench::trend(after, 1))), qPrintable(loadBefore),
                    qPrintable(bench::loadNote()));
        std::fflush(stdout);
    }
};

QTEST_MAIN(BenchPlayerMemory)
#include "bench_player_memory.moc"
