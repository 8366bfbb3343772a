// The screen stays on while a title or a trailer plays: the X server's own screen saver ends when a
// play starts, waits while libVLC plays and comes once it pauses, and the session's screen saver (a
// fake one on the test's private session bus, or on a desktop's bus of its own) is asked to wait in
// Inhibit/UnInhibit pairs.
#include "PlayerMedia.h"
#include "RecordedPlayer.h"
#include "Tavio_tvOS/player/TrailerPlayerViewModel.h"
#include "platform/ScreenSaverInhibitor.h"
#include "platform/SessionBus.h"
#include "tests/tools/BusWork.h"
#include "tests/tools/Buses.h"
#include "tests/tools/Patience.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <list>
#include <memory>
#include <optional>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

using namespace tavio;
using tavio::test::kPatienceMs;
using tavio::test::PrivateBus;

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// What the fakes of the session's screen saver were asked, in order, and what was wrong with it.
struct Journal {
    QStringList calls;
    QStringList faults;
};

// The session's screen saver, on a connection of its own to the session bus (or to the bus at
// `address`): it records each call and hands out cookies `firstCookie`, `firstCookie` + 1, ... An
// UnInhibit of a cookie it never gave, or gave back already, is a fault.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    explicit FakeScreenSaver(Journal &journal, uint firstCookie = 1, const QString &address = {})
        : m_name(QStringLiteral("fake %1").arg(++s_count)),
          m_bus(address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name)
                                  : QDBusConnection::connectToBus(address, m_name)),
          m_journal(journal), m_lastCookie(firstCookie - 1) {
        m_bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots);
    }
    ~FakeScreenSaver() override {
        m_bus.unregisterObject(kPath);
        m_bus.unregisterService(kService);
        QDBusConnection::disconnectFromBus(m_name);
    }
    // Takes the service's name, and lets a later screen saver take it over; with `takeOver`, takes it
    // from the one that has it, which keeps running.
    bool own(bool takeOver = false) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus.interface()->registerService(
            kService,
            takeOver ? QDBusConnectionInterface::ReplaceExistingService : QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::AllowReplacement);
        return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    }
    // The connection's own name, reachable whether or not it owns the service's.
    QString uniqueName() const { return m_bus.baseService(); }
    bool holdsACookie() const { return !m_held.isEmpty(); }

public Q_SLOTS:
    Q_SCRIPTABLE uint Inhibit(const QString &application, const QString &reason) {
        if (application != QCoreApplication::applicationName() || reason.isEmpty())
            m_journal.faults << QStringLiteral("Inhibit(%1, %2)").arg(application, reason);
        ++m_lastCookie;
        m_held << m_lastCookie;
        m_journal.calls << QStringLiteral("Inhibit -> %1").arg(m_lastCookie);
        return m_lastCookie;
    }
    Q_SCRIPTABLE void UnInhibit(uint cookie) {
        if (!m_held.removeOne(cookie))
            m_journal.faults << QStringLiteral("UnInhibit %1 not held").arg(cookie);
        m_journal.calls << QStringLiteral("UnInhibit %1").arg(cookie);
    }
    // For the test: answered after every call sent before it on the same connection was recorded.
    Q_SCRIPTABLE int Count() { return int(m_journal.calls.size()); }

private:
    static inline int s_count = 0;
    const QString m_name;
    QDBusConnection m_bus;
    Journal &m_journal;
    QList<uint> m_held;
    uint m_lastCookie;
};

// The app's own connection to the desktop's bus, as a hold finds it.
std::optional<QDBusConnection> appDesktopBus() {
    auto found = std::make_shared<std::optional<std::optional<QDBusConnection>>>();
    platform::desktopBus([found](std::optional<QDBusConnection> bus) { *found = std::move(bus); });
    if (!QTest::qWaitFor([found] { return found->has_value(); }, kPatienceMs))
        return std::nullopt;
    return **found;
}

// A round trip from the app's own connection to the desktop's bus to the fake: once it is back,
// every call the app sent before has reached the fake.
bool roundTrip(const FakeScreenSaver &fake) {
    const std::optional<QDBusConnection> app = appDesktopBus();
    if (!app)
        return false;
    QDBusPendingCallWatcher watcher(
        app->asyncCall(QDBusMessage::createMethodCall(fake.uniqueName(), kPath, kService, QStringLiteral("Count"))));
    return QTest::qWaitFor([&watcher] { return watcher.isFinished(); }, kPatienceMs) && !watcher.isError();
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
        xcb_flush(m_connection); // a disconnect drops what was not sent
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
    // within it). A saver that came before the play ends when the play starts.
    void xScreenSaverWaitsWhileATitlePlays_data() {
        QTest::addColumn<bool>("suspend");
        QTest::addColumn<int>("timeout");    // seconds
        QTest::addColumn<bool>("alreadyOn"); // the saver came before the play
        QTest::newRow("suspended") << true << 3 << false;
        QTest::newRow("idle time reset") << false << 10 << false;
        QTest::newRow("suspended, the saver already on") << true << 3 << true;
    }
    void xScreenSaverWaitsWhileATitlePlays() {
        QFETCH(bool, suspend);
        QFETCH(int, timeout);
        QFETCH(bool, alreadyOn);
        platform::ScreenSaverInhibitor::setXSuspendUsableForTesting(suspend);
        const auto restore = qScopeGuard([] { platform::ScreenSaverInhibitor::setXSuspendUsableForTesting(true); });
        XSaver saver;
        QVERIFY(saver.usable());
        std::unique_ptr<playertest::RecordedPlayer> s;
        const Driven player = title(s);
        // The server's timeout is set before the play, where the hold reads it.
        saver.startAfter(timeout);
        if (alreadyOn)
            QTRY_COMPARE_WITH_TIMEOUT(saver.info().first, uint8_t(XCB_SCREENSAVER_STATE_ON), kPatienceMs);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 30000);
        if (alreadyOn)
            QTRY_COMPARE_WITH_TIMEOUT(saver.info().first, uint8_t(XCB_SCREENSAVER_STATE_OFF), kPatienceMs);
        else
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
    // back; a session without the service costs nothing and leaves nothing held for later. A screen
    // saver that starts during a play is asked then, and one that goes is asked no more. Where the
    // app's session bus is a private keyring's, the desktop's bus is asked and the private one not.
    // The second screen saver of a row gives cookies from 11.
    void sessionScreenSaverIsHeldInPairs_data() {
        QTest::addColumn<bool>("isTrailer");
        QTest::addColumn<bool>("desktopBus"); // the screen saver on a bus of its own, named to the app
        // "own": a screen saver takes the name; "leave": it goes; "take over": another takes the name
        // from it, and it keeps running
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("calls");
        const QStringList twoPlays{"own", "play", "pause", "play", "close"};
        const QStringList twoPairs{"Inhibit -> 1", "UnInhibit 1", "Inhibit -> 2", "UnInhibit 2"};
        QTest::newRow("title: play, pause, play, close") << false << false << twoPlays << twoPairs;
        QTest::newRow("title: no service at first")
            << false << false << QStringList{"play", "pause", "own", "play", "close"}
            << QStringList{"Inhibit -> 1", "UnInhibit 1"};
        QTest::newRow("trailer: play, close")
            << true << false << QStringList{"own", "play", "close"} << QStringList{"Inhibit -> 1", "UnInhibit 1"};
        QTest::newRow("title: the service comes during the play")
            << false << false << QStringList{"play", "own", "pause", "close"}
            << QStringList{"Inhibit -> 1", "UnInhibit 1"};
        QTest::newRow("title: the service goes and another comes during the play")
            << false << false << QStringList{"own", "play", "leave", "own", "pause", "close"}
            << QStringList{"Inhibit -> 1", "Inhibit -> 11", "UnInhibit 11"};
        // The first one's cookie goes back to it, not to the name, which the second one has now.
        QTest::newRow("title: another service takes the name during the play")
            << false << false << QStringList{"own", "play", "take over", "pause", "close"}
            << QStringList{"Inhibit -> 1", "UnInhibit 1", "Inhibit -> 11", "UnInhibit 11"};
        QTest::newRow("title on the desktop's bus") << false << true << twoPlays << twoPairs;
    }
    void sessionScreenSaverIsHeldInPairs() {
        QFETCH(bool, isTrailer);
        QFETCH(bool, desktopBus);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, calls);
        std::optional<PrivateBus> desktop;
        Journal onSession;
        std::optional<FakeScreenSaver> sessionSaver;
        if (desktopBus) {
            desktop.emplace();
            QVERIFY(!desktop->address().isEmpty());
            qputenv(platform::kDesktopBusVariable, desktop->address().toUtf8());
            // The app's own session bus has one too, which must not be asked.
            sessionSaver.emplace(onSession);
            QVERIFY(sessionSaver->own());
        }
        const auto restore = qScopeGuard([] { qunsetenv(platform::kDesktopBusVariable); });
        Journal journal;
        std::list<FakeScreenSaver> savers; // the last one is the one there
        uint started = 0;
        std::unique_ptr<playertest::RecordedPlayer> s;
        std::unique_ptr<TrailerPlayerViewModel> t;
        const Driven player = isTrailer ? trailer(t) : title(s);
        for (const QString &step : steps) {
            if (step == "own" || step == "take over") {
                if (step == "take over")
                    QTRY_VERIFY_WITH_TIMEOUT(savers.back().holdsACookie(), kPatienceMs);
                savers.emplace_back(journal, started++ * 10 + 1, desktop ? desktop->address() : QString());
                // Whatever the app asked before was answered without this one.
                QVERIFY(roundTrip(savers.back()));
                QVERIFY(savers.back().own(step == "take over"));
            } else if (step == "leave") {
                QTRY_VERIFY_WITH_TIMEOUT(savers.back().holdsACookie(), kPatienceMs);
                savers.pop_back();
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
        // Two screen savers that both run answer on connections of their own: their calls are
        // recorded in either order (each one's own order shows in its faults).
        const bool anyOrder = steps.contains("take over");
        const auto recorded = [&journal, anyOrder] {
            QStringList seen = journal.calls;
            if (anyOrder)
                seen.sort();
            return seen;
        };
        if (anyOrder)
            calls.sort();
        QTRY_COMPARE_WITH_TIMEOUT(recorded(), calls, kPatienceMs);
        QVERIFY(!savers.empty() && roundTrip(savers.back()));
        QCOMPARE(recorded(), calls);
        QCOMPARE(journal.faults, QStringList{});
        for (const FakeScreenSaver &saver : savers)
            QVERIFY2(!saver.holdsACookie(), "a cookie was never given back to its giver");
        if (sessionSaver) {
            QCOMPARE(onSession.calls, QStringList{});
            QCOMPARE(onSession.faults, QStringList{});
        }
    }

    // A desktop's bus that takes connections and gives no usable answer (a stopped or hung bus daemon,
    // a peer that answers as no bus does) costs a play nothing: the title plays and pauses while the
    // GUI thread keeps turning, also while the look for the bus runs (a bus that does not answer costs
    // the look its whole bound, which the GUI thread must not wait out), QtDBus's own thread keeps serving the app's
    // other bus meanwhile (it is never asked to connect to such a bus, which would hold it for as long as the bus
    // hangs), nothing is held, and the look ends by itself within its bound.
    void aDesktopBusThatNeverAnswersCostsThePlayNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("atOnce"); // the look ends as soon as it starts
        for (const tavio::test::UnusableKind &kind : tavio::test::kUnusableKinds)
            QTest::newRow(kind.name) << QString::fromLatin1(kind.name) << kind.answersAtOnce;
    }
    void aDesktopBusThatNeverAnswersCostsThePlayNothing() {
        QFETCH(QString, kind);
        QFETCH(bool, atOnce);
        // The bound of every wait of the GUI thread and of QtDBus's thread here.
        constexpr qint64 kHeldMs = 10000;
        tavio::test::UnusableBus bus(kind);
        const QString address = bus.address();
        QVERIFY(!address.isEmpty());
        qputenv(platform::kDesktopBusVariable, address.toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv(platform::kDesktopBusVariable); });
        // The app's own session bus has a screen saver, which must not be asked.
        Journal onSession;
        FakeScreenSaver sessionSaver(onSession);
        QVERIFY(sessionSaver.own());
        // Connected before, so that asking on it later waits for QtDBus's thread only.
        QDBusConnection sessionBus = QDBusConnection::sessionBus();
        QVERIFY(sessionBus.isConnected());
        // A look that never ended holds QtDBus's thread, which the fake's going would wait for.
        const auto endIfHeld = qScopeGuard([] { tavio::test::endRunIfFailedWithBusWork(); });

        // The GUI thread's longest pause, as a timer on it sees it, and its turns while the look runs.
        qint64 longestPause = 0;
        int turnsWhileLooking = 0;
        QElapsedTimer sinceTick;
        QTimer ticks;
        ticks.setInterval(10);
        QObject::connect(&ticks, &QTimer::timeout, &ticks, [&] {
            longestPause = std::max(longestPause, sinceTick.restart());
            turnsWhileLooking += platform::busWorkRunning() ? 1 : 0;
        });
        sinceTick.start();
        ticks.start();

        std::unique_ptr<playertest::RecordedPlayer> s;
        const Driven player = title(s);
        player.play();
        // Asked once the desktop's bus is being asked (where a socket can tell).
        QTRY_VERIFY_WITH_TIMEOUT(bus.connections().value_or(1) > 0, kPatienceMs);
        QDBusPendingCallWatcher count(sessionBus.asyncCall(
            QDBusMessage::createMethodCall(sessionSaver.uniqueName(), kPath, kService, QStringLiteral("Count"))));
        QVERIFY2(QTest::qWaitFor([&count] { return count.isFinished(); }, kHeldMs),
                 "QtDBus's thread did not answer on the app's session bus within 10 s");
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 30000);
        player.pause();
        QTRY_VERIFY_WITH_TIMEOUT(player.isPaused(), 30000);
        player.close();
        QVERIFY2(QTest::qWaitFor([] { return !platform::busWorkRunning(); },
                                 int(platform::kBusAnswerWait.count()) + kPatienceMs),
                 "the look for the desktop's bus never ended");
        ticks.stop();
        QVERIFY2(longestPause < kHeldMs,
                 qPrintable(QStringLiteral("the GUI thread stood still for %1 ms").arg(longestPause)));
        if (!atOnce)
            QVERIFY2(turnsWhileLooking > 0, "the GUI thread stood still while the look for the desktop's bus ran");
        QCOMPARE(onSession.calls, QStringList{});
    }
};

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestScreenSaver test;
    QTEST_SET_MAIN_SOURCE_PATH
    return tavio::test::endedWithoutBusWork(QTest::qExec(&test, argc, argv));
}

#include "tst_screensaver.moc"
