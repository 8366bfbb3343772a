// The screen stays on while a title or a trailer plays: the X server's own screen saver waits while
// libVLC plays and comes once it pauses, and the session's screen saver (a fake one on the test's
// private session bus) is asked to wait in Inhibit/UnInhibit pairs.
#include "PlayerMedia.h"
#include "RecordedPlayer.h"
#include "Tavio_tvOS/player/TrailerPlayerViewModel.h"
#include "platform/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QScopeGuard>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

using namespace tavio;

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// The session's screen saver, on a connection of its own to the session bus: it records each call
// and hands out cookies 1, 2, ... An UnInhibit of a cookie it never gave, or gave back already, is
// a fault.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    FakeScreenSaver() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake"))) {
        m_bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots);
    }
    ~FakeScreenSaver() override {
        m_bus.unregisterObject(kPath);
        m_bus.unregisterService(kService);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
    }
    bool own() { return m_bus.registerService(kService); }
    // The connection's own name, reachable whether or not it owns the service's.
    QString uniqueName() const { return m_bus.baseService(); }

    QStringList calls;
    QStringList faults;

public Q_SLOTS:
    Q_SCRIPTABLE uint Inhibit(const QString &application, const QString &reason) {
        if (application != QCoreApplication::applicationName() || reason.isEmpty())
            faults << QStringLiteral("Inhibit(%1, %2)").arg(application, reason);
        ++m_lastCookie;
        m_held << m_lastCookie;
        calls << QStringLiteral("Inhibit -> %1").arg(m_lastCookie);
        return m_lastCookie;
    }
    Q_SCRIPTABLE void UnInhibit(uint cookie) {
        if (!m_held.removeOne(cookie))
            faults << QStringLiteral("UnInhibit %1 not held").arg(cookie);
        calls << QStringLiteral("UnInhibit %1").arg(cookie);
    }
    // For the test: answered after every call sent before it on the same connection was recorded.
    Q_SCRIPTABLE int Count() { return int(calls.size()); }

private:
    QDBusConnection m_bus;
    QList<uint> m_held;
    uint m_lastCookie = 0;
};

// A round trip from the app's own session connection to the fake: once it is back, every call the
// app sent before has reached the fake.
bool roundTrip(const FakeScreenSaver &fake) {
    QDBusConnection app = QDBusConnection::sessionBus();
    QDBusPendingCallWatcher watcher(
        app.asyncCall(QDBusMessage::createMethodCall(fake.uniqueName(), kPath, kService, QStringLiteral("Count"))));
    return QTest::qWaitFor([&watcher] { return watcher.isFinished(); }, 30000) && !watcher.isError();
}

// One player as the tests drive it, with each step done once the player shows it.
struct Driven {
    std::function<void()> play;
    std::function<bool()> isPlaying;
    std::function<void()> pause;
    std::function<bool()> isPaused;
    std::function<void()> close;
};

// The X server's screen saver, seen from a connection of the test's own.
class XSaver {
public:
    XSaver() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_get_screen_saver_reply_t *saved =
            xcb_get_screen_saver_reply(m_connection, xcb_get_screen_saver(m_connection), nullptr);
        if (saved)
            m_saved = *saved;
        std::free(saved);
    }
    ~XSaver() {
        xcb_set_screen_saver(m_connection, int16_t(m_saved.timeout), int16_t(m_saved.interval), m_saved.prefer_blanking,
                             m_saved.allow_exposures);
        xcb_disconnect(m_connection);
    }
    bool usable() const { return !xcb_connection_has_error(m_connection); }

    // The saver starts after `seconds` without input, counted from now.
    void startAfter(int seconds) {
        xcb_set_screen_saver(m_connection, int16_t(seconds), 0, XCB_BLANKING_DEFAULT, XCB_EXPOSURES_DEFAULT);
        xcb_force_screen_saver(m_connection, XCB_SCREEN_SAVER_RESET);
        xcb_flush(m_connection);
    }
    // The saver's state and the server's idle time in milliseconds.
    std::pair<uint8_t, uint32_t> info() const {
        xcb_screensaver_query_info_reply_t *reply =
            xcb_screensaver_query_info_reply(m_connection, xcb_screensaver_query_info(m_connection, m_root), nullptr);
        const std::pair<uint8_t, uint32_t> out =
            reply ? std::pair(reply->state, reply->ms_since_user_input) : std::pair(uint8_t(0xff), 0u);
        std::free(reply);
        return out;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_get_screen_saver_reply_t m_saved{};
};

} // namespace

class TestScreenSaver : public QObject {
    Q_OBJECT
    playertest::PlayerMedia m_media;

    Driven title(std::unique_ptr<playertest::RecordedPlayer> &s) {
        s = std::make_unique<playertest::RecordedPlayer>(m_media.url("/clip-10min.mp4"), std::nullopt);
        return {[&s] { s->control()->handleInput(PlayerInput::play()); }, [&s] { return s->player()->isPlaying(); },
                [&s] { s->control()->handleInput(PlayerInput::pause()); },
                [&s] { return s->player()->state() == VLCMediaPlayer::State::paused; }, [&s] { s.reset(); }};
    }

    // The trailer page's close stops the player fully, then the page and its view model go.
    Driven trailer(std::unique_ptr<TrailerPlayerViewModel> &t) {
        t = std::make_unique<TrailerPlayerViewModel>(m_media.url("/clip-10min.mp4"));
        QMediaPlayer *player = t->control()->player();
        return {[player] { player->play(); }, [player] { return player->position() > 0; },
                [player] { player->pause(); },
                [player] { return player->playbackState() == QMediaPlayer::PausedState; },
                [&t] {
                    t->control()->halt();
                    t.reset();
                }};
    }

private Q_SLOTS:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run under needs-display.sh)");
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "needs a private session bus");
        QVERIFY(m_media.start({"clip-10min.mp4"}));
    }

    // With the server's timeout at a few seconds, the saver stays off while the title plays, far
    // past the timeout by the server's own idle count, and comes once it pauses: suspended by the
    // screen-saver extension, or, where a server has no suspend, its idle time reset well before the
    // timeout (half of it: the timeout is longer there, so that a busy machine's late timer keeps
    // within it).
    void xScreenSaverWaitsWhileATitlePlays_data() {
        QTest::addColumn<bool>("suspend");
        QTest::addColumn<int>("timeout"); // seconds
        QTest::newRow("suspended") << true << 3;
        QTest::newRow("idle time reset") << false << 10;
    }
    void xScreenSaverWaitsWhileATitlePlays() {
        QFETCH(bool, suspend);
        QFETCH(int, timeout);
        platform::ScreenSaverInhibitor::setXSuspendUsableForTesting(suspend);
        const auto restore = qScopeGuard([] { platform::ScreenSaverInhibitor::setXSuspendUsableForTesting(true); });
        XSaver saver;
        QVERIFY(saver.usable());
        std::unique_ptr<playertest::RecordedPlayer> s;
        const Driven player = title(s);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 30000);

        saver.startAfter(timeout);
        bool cameOn = false;
        QElapsedTimer playing;
        playing.start();
        // Suspended, the server counts its idle time on; reset, it starts again each time.
        const auto twiceTheTimeout = [&] {
            const auto [state, idle] = saver.info();
            cameOn = cameOn || state != XCB_SCREENSAVER_STATE_OFF;
            return cameOn || (suspend ? qint64(idle) : playing.elapsed()) > 2 * timeout * 1000;
        };
        QTRY_VERIFY_WITH_TIMEOUT(twiceTheTimeout(), 60000);
        QVERIFY2(!cameOn, "the screen saver came while the title played");
        QVERIFY(player.isPlaying());

        player.pause();
        QTRY_VERIFY_WITH_TIMEOUT(player.isPaused(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(saver.info().first, uint8_t(XCB_SCREENSAVER_STATE_ON), 60000);
    }

    // Each play asks the session's screen saver to wait and each pause or close gives that cookie
    // back; a session without the service costs nothing and leaves nothing held for later.
    void sessionScreenSaverIsHeldInPairs_data() {
        QTest::addColumn<bool>("isTrailer");
        QTest::addColumn<QStringList>("steps"); // "own" starts the service
        QTest::addColumn<QStringList>("calls");
        const QStringList twoPlays{"own", "play", "pause", "play", "close"};
        const QStringList twoPairs{"Inhibit -> 1", "UnInhibit 1", "Inhibit -> 2", "UnInhibit 2"};
        QTest::newRow("title: play, pause, play, close") << false << twoPlays << twoPairs;
        QTest::newRow("title: no service at first") << false << QStringList{"play", "pause", "own", "play", "close"}
                                                    << QStringList{"Inhibit -> 1", "UnInhibit 1"};
        QTest::newRow("trailer: play, close")
            << true << QStringList{"own", "play", "close"} << QStringList{"Inhibit -> 1", "UnInhibit 1"};
    }
    void sessionScreenSaverIsHeldInPairs() {
        QFETCH(bool, isTrailer);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, calls);
        FakeScreenSaver fake;
        std::unique_ptr<playertest::RecordedPlayer> s;
        std::unique_ptr<TrailerPlayerViewModel> t;
        const Driven player = isTrailer ? trailer(t) : title(s);
        for (const QString &step : steps) {
            if (step == "own") {
                // Whatever the app asked before was answered without the service.
                QVERIFY(roundTrip(fake));
                QVERIFY(fake.own());
            } else if (step == "play") {
                player.play();
                QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 30000);
            } else if (step == "pause") {
                player.pause();
                QTRY_VERIFY_WITH_TIMEOUT(player.isPaused(), 30000);
            } else {
                player.close();
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(fake.calls, calls, 30000);
        QVERIFY(roundTrip(fake));
        QCOMPARE(fake.calls, calls);
        QCOMPARE(fake.faults, QStringList{});
    }
};

QTEST_MAIN(TestScreenSaver)
#include "tst_screensaver.moc"
