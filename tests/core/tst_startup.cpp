// The first window: the root screen with its login gate against the fake Webshare and a real
// keychain, the activity and launch overlays, and screenshots of each under a real display.
#include "Tavio_tvOS/core/AlertPresenter.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/ArmingTimer.h"
#include "Tavio_tvOS/core/LaunchPicture.h"
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/Log.h"
#include "Tavio_tvOS/core/RootScreenViewModel.h"
#include "WSKit/WSStore.h"
#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Device.h"
#include "platform/Keychain.h"
#include "platform/Scheduler.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/StuckKeyring.h"
#include "platform/testing/TestKeyring.h"
#include "tests/fakes/FakeCatalogue.h"
#include "tests/fakes/FakeWebshare.h"
#include "tests/tools/QuickSelect.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>

Q_IMPORT_QML_PLUGIN(TavioPlugin)

using namespace tavio;
using namespace Qt::StringLiterals;

namespace {

// The bound of every wait for an event: at a load of four per core the first screen's frames, and
// the fades and timers that run on them, take several times their time.
constexpr int kPatienceMs = 60000;

// The sample run's account.
const QString kName = u"demo"_s;
const QString kPassword = u"demo"_s;
const QString kHash = u"be10602aed89888c0e614ffb02f1e5a94b16c35e"_s;

QString shotPath(const QString &name) {
    const QString folder = QStringLiteral(TAVIO_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    return folder + u'/' + name + u".png"_s;
}

// Types as a keyboard would, one key at a time.
void type(QWindow *window, const QString &text) {
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    fakes::FakeService m_service;
    std::unique_ptr<fakes::FakeWebshare> m_webshare;
    // The home rows' titles, on a host of their own: the main screen shows no error alert.
    fakes::FakeService m_catalogueService;
    std::unique_ptr<fakes::FakeCatalogue> m_catalogue;
    QTemporaryDir m_dir;
    std::shared_ptr<AppData> m_appData;
    std::unique_ptr<RootScreenViewModel> m_root;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

    // Stores a login (with a token the fake Webshare does not know) or none, as a start finds it.
    void storeLogin(bool stored) {
        auto store = std::make_unique<WSKit::WSStore>();
        store->setUsername(stored ? std::optional(kName) : std::nullopt);
        store->setPassword(std::nullopt);
        store->setPassHash(stored ? std::optional(kHash) : std::nullopt);
        store->setToken(stored ? std::optional(u"stored-token"_s) : std::nullopt);
        m_appData->webshare->setStorage(std::move(store)); // read afresh, as after a restart
    }
    // No entry of a login at all, as before a first login (a logout leaves entries holding "null").
    void removeLogin() {
        using Key = WSKit::WebshareKeychainKey;
        for (const Key key : {Key::username, Key::password, Key::token, Key::passHash})
            QVERIFY(!platform::Keychain::remove(QString::fromLatin1(WSKit::kWebshareKeychainService),
                                                WSKit::rawValue(key)));
        m_appData->webshare->setStorage(std::make_unique<WSKit::WSStore>()); // read afresh, as after a restart
    }
    bool loginIsStored() const {
        const WSKit::WSStore store;
        return store.username() == kName && store.passHash() == kHash && store.token() == u"stored-token"_s;
    }

    enum class LaunchImage { hide, keep, hold };

    // Starts the root screen in its window. `hide` takes the launch picture away at once, `keep`
    // leaves its 4 s timer alone, `hold` keeps it up until the test hides it (a loaded machine may
    // take longer than 4 s to show the first frame).
    bool start(LaunchImage launchImage = LaunchImage::hide) {
        m_startProblem.clear();
        QElapsedTimer building;
        building.start();
        m_root = std::make_unique<RootScreenViewModel>(m_appData);
        m_rootBuildMs = building.elapsed();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(u"qrc:/"_s);
        m_engine->setInitialProperties({{u"rootModel"_s, QVariant::fromValue(m_root.get())}});
        m_engine->loadData("import Tavio\nMain {}\n", QUrl(u"qrc:/tavio-inline/Main.qml"_s));
        if (m_engine->rootObjects().isEmpty())
            return failedToStart(u"the main window did not load"_s);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        if (!m_window)
            return failedToStart(u"the main object is not a window"_s);
        QQuickItem *launch = item(u"launchOverlay"_s);
        if (!launch)
            return failedToStart(u"no launch overlay"_s);
        if (launchImage == LaunchImage::hold)
            launch->setProperty("duration", 3600 * 1000); // before its first frame or after it
        if (launchImage == LaunchImage::keep)
            timeTheLaunchPicture(launch);
        // The display is the test's own (tests/tools/needs-display.sh): no other window takes the
        // focus, and a loaded machine only makes the wait longer.
        if (!QTest::qWaitForWindowExposed(m_window, 60000))
            return failedToStart(u"the window was not exposed within 60 s"_s);
        m_window->requestActivate();
        if (!QTest::qWaitForWindowActive(m_window, kPatienceMs))
            return failedToStart(u"the window did not become active within 60 s"_s);
        if (launchImage == LaunchImage::hide) {
            launch->setProperty("isVisible", false);
            if (!QTest::qWaitFor([launch] { return !launch->isVisible(); }, kPatienceMs))
                return failedToStart(u"the launch picture did not go"_s);
        }
        return true;
    }
    bool failedToStart(const QString &problem) {
        m_startProblem = problem;
        return false;
    }
    QString m_startProblem;
    qint64 m_rootBuildMs = 0;

    // When the launch picture was first on screen and when it began to go, on m_launchClock: the
    // first frame swapped whose content had the picture drawn and fully opaque, and the first step
    // of its fade. Frames are synchronised and swapped on the render thread.
    QElapsedTimer m_launchClock;
    std::atomic<bool> m_launchPictureSynced = false;
    std::atomic<qint64> m_launchShownMs = -1;
    qint64 m_launchGoneMs = -1;
    void timeTheLaunchPicture(QQuickItem *launch) {
        m_launchClock.start();
        m_launchPictureSynced = false;
        m_launchShownMs = -1;
        m_launchGoneMs = -1;
        // While a frame is synchronised the GUI thread waits: the items may be read.
        connect(
            m_window, &QQuickWindow::afterSynchronizing, launch,
            [this, launch] {
                const QQuickItem *picture = find(launch, u"launchImage"_s);
                if (picture && picture->property("status").toInt() == LaunchPicture::Ready && launch->opacity() == 1.0)
                    m_launchPictureSynced = true;
            },
            Qt::DirectConnection);
        connect(
            m_window, &QQuickWindow::frameSwapped, launch,
            [this] {
                qint64 none = -1;
                if (m_launchPictureSynced)
                    m_launchShownMs.compare_exchange_strong(none, m_launchClock.elapsed());
            },
            Qt::DirectConnection);
        connect(launch, &QQuickItem::opacityChanged, this, [this, launch] {
            if (m_launchGoneMs < 0 && launch->opacity() < 1.0)
                m_launchGoneMs = m_launchClock.elapsed();
        });
    }

    // Searches the visual tree, popups included.
    static QQuickItem *find(QQuickItem *from, const QString &name) {
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = find(child, name))
                return found;
        return nullptr;
    }
    QQuickItem *item(const QString &name) const { return m_window ? find(m_window->contentItem(), name) : nullptr; }
    QString focused() const {
        QQuickItem *focus = m_window ? m_window->activeFocusItem() : nullptr;
        return focus ? focus->objectName() : QString();
    }
    // The name of the nearest named item around the focus.
    QString focusedName() const {
        QQuickItem *focus = m_window ? m_window->activeFocusItem() : nullptr;
        while (focus && focus->objectName().isEmpty())
            focus = focus->parentItem();
        return focus ? focus->objectName() : QString();
    }
    // The focus is on the item of that name or inside it.
    bool focusWithin(const QString &name) const {
        const QQuickItem *scope = item(name);
        for (const QQuickItem *i = m_window->activeFocusItem(); scope && i; i = i->parentItem()) {
            if (i == scope)
                return true;
        }
        return false;
    }
    // The update notice, as the release check presents it.
    void presentNotice() {
        m_root->alerts()->presentAlert(u"New version"_s, u"2.2 is out."_s,
                                       {{u"Continue"_s, AlertPresenter::ActionStyle::Cancel, {}}},
                                       AlertPresenter::Moment::onSettledMainScreen);
    }
    bool noticeOpen() const {
        const QObject *notice = m_window->findChild<QObject *>(u"alertFromCpp"_s);
        return notice && notice->property("opened").toBool();
    }
    // The alert from C++ ignores keys for a moment after it comes up: it has been up long enough.
    bool noticeArmed() const {
        const QObject *notice = m_window->findChild<QObject *>(u"alertFromCpp"_s);
        return !notice || notice->property("armed").toBool();
    }
    // The focus is on a button of the notice (not of another alert).
    bool noticeHasTheFocus() const {
        for (const QQuickItem *i = m_window->activeFocusItem(); i; i = i->parentItem()) {
            if (i->inherits("QQuickPopupItem"))
                return i->parent() && i->parent()->objectName() == u"alertFromCpp"_s;
        }
        return false;
    }
    // The focus is on a title card of the home (or inside one).
    bool focusOnACard() const {
        for (const QQuickItem *i = m_window->activeFocusItem(); i; i = i->parentItem()) {
            if (i->objectName().startsWith(u"card_"_s))
                return true;
        }
        return false;
    }
    bool noticeTakesKeys() const { return noticeHasTheFocus() && noticeArmed(); }
    // Fills the form by keys and presses the login button; the salt answer comes after `delayMs`.
    void startSlowLogin(int delayMs) {
        QTRY_COMPARE_WITH_TIMEOUT(focused(), u"usernameField"_s, kPatienceMs);
        type(m_window, kName);
        QTest::keyClick(m_window, Qt::Key_Return);
        QCOMPARE(focused(), u"passwordField"_s);
        type(m_window, kPassword);
        QTest::keyClick(m_window, Qt::Key_Return);
        QCOMPARE(focused(), u"loginButton"_s);
        m_webshare->script(
            fakes::FakeWebshare::kSalt,
            fakes::FakeWebshare::xmlReply({{u"status"_s, u"OK"_s}, {u"salt"_s, u"Dm3xQ9aZ"_s}}, 200).delayed(delayMs));
        QTest::keyClick(m_window, Qt::Key_Return);
    }
    QString routeName() const { return m_root->content() ? m_root->content()->routeName() : QString(); }
    void shoot(const QString &name) {
        QTest::qWait(400); // let fades settle
        QVERIFY(m_window->grabWindow().save(shotPath(name)));
    }
    // An alert is up and takes keys (the one C++ raises, or a screen's own).
    bool alertShows() const {
        const QQuickItem *message = item(u"alertMessage"_s);
        return message && message->isVisible() && item(u"alertButton0"_s) &&
               item(u"alertButton0"_s)->hasActiveFocus() && noticeArmed();
    }
    QRgb pixel(int x, int y) const { return m_window->grabWindow().pixel(x, y); }
    // The activity card, white, in the middle of the screen.
    bool activityCardShows() const { return qRed(pixel(960, 540)) == 255 && qBlue(pixel(960, 540)) == 255; }

private slots:
    void initTestCase() {
        StringTable::setLocalization(u"en"_s);
        QVERIFY(m_service.listen());
        m_webshare = std::make_unique<fakes::FakeWebshare>(m_service);
        m_webshare->addAccount({kName, u"demo@example.com"_s, u"Dm3xQ9aZ"_s, kHash});
        platform::Config::setForTesting(u"services/webshare"_s, m_service.baseUrl().toString());
        QVERIFY(m_catalogueService.listen());
        m_catalogue = std::make_unique<fakes::FakeCatalogue>(m_catalogueService);
        platform::Config::setForTesting(u"services/catalogue"_s, m_catalogueService.baseUrl().toString());
        platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_TEST_DATA_DIR "/Info.plist"));
        platform::Device::setIdentifierForVendorForTesting(u"5B0C7E1A-3F9D-4C2B-8E6A-1D2F3A4B5C6D"_s);
        m_appData = std::make_shared<AppData>(TraktManager::shared(), m_dir.filePath(u"Watched.sqlite"_s));
    }
    void cleanup() {
        m_engine.reset();
        m_window = nullptr;
        m_root.reset();
        m_service.clearRequests();
    }

    void storedLoginReachesTheMainScreenWithNoRequest() {
        storeLogin(true);
        QVERIFY2(start(), qPrintable(m_startProblem));
        QTRY_VERIFY_WITH_TIMEOUT(m_root->appState()->isLoggedIn(), kPatienceMs);
        QCOMPARE(routeName(), u"tabBar"_s);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"tabBarTemplate"_s), kPatienceMs);
        QVERIFY(m_window->activeFocusItem());
        QCOMPARE(m_service.requestCount(), 0);
        // Logging out (the account screen clears the flag) brings the login screen back at once.
        m_root->appState()->setIsLoggedIn(false);
        QCOMPARE(routeName(), u"login"_s);
        QTRY_COMPARE_WITH_TIMEOUT(focused(), u"usernameField"_s, kPatienceMs);
        QCOMPARE(m_service.requestCount(), 0);
    }

    void noLoginShowsTheLoginScreen() {
        storeLogin(false);
        QVERIFY2(start(), qPrintable(m_startProblem));
        QTRY_COMPARE_WITH_TIMEOUT(routeName(), u"login"_s, kPatienceMs);
        QVERIFY(!m_root->appState()->isLoggedIn());
        QTRY_COMPARE_WITH_TIMEOUT(focused(), u"usernameField"_s, kPatienceMs);
        shoot(u"login"_s);
        QCOMPARE(m_service.requestCount(), 0);
    }

    void loginSwapsInTheMainScreen() {
        storeLogin(false);
        QVERIFY2(start(), qPrintable(m_startProblem));
        startSlowLogin(6000);
        // The overlay shows while the login runs; a second press meanwhile sends nothing.
        QVERIFY(m_root->appState()->activityOverlayLoading());
        QCOMPARE(m_root->appState()->activityOverlayText(), u"Trying to login.."_s);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(activityCardShows(), kPatienceMs);
        shoot(u"login-activity-overlay"_s);
        m_webshare->clearScripts();
        QTRY_VERIFY_WITH_TIMEOUT(m_root->appState()->isLoggedIn(), kPatienceMs);
        QVERIFY(!m_root->appState()->activityOverlayLoading());
        QTRY_COMPARE_WITH_TIMEOUT(routeName(), u"tabBar"_s, kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"tabBarTemplate"_s), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(focusWithin(u"tabBarTemplate"_s), kPatienceMs);
        QCOMPARE(m_service.hits(fakes::FakeWebshare::kSalt), 1);
        QCOMPARE(m_service.hits(fakes::FakeWebshare::kLogin), 1);
        QVERIFY(m_appData->webshare->isLoggedIn());
    }

    // The update notice that comes while the login runs waits for the main screen, and comes up
    // when it appears; Select closes it, and the main screen has the focus.
    void noticeWaitsForTheMainScreenAfterALogin() {
        storeLogin(false);
        QVERIFY2(start(), qPrintable(m_startProblem));
        startSlowLogin(1500);
        presentNotice();
        QVERIFY(!noticeOpen());
        QTRY_COMPARE_WITH_TIMEOUT(routeName(), u"tabBar"_s, kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"tabBarTemplate"_s), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(noticeTakesKeys(), kPatienceMs);
        QTest::keyClick(m_window, Qt::Key_Return); // Select reaches the notice
        QTRY_VERIFY_WITH_TIMEOUT(!noticeOpen(), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(focusWithin(u"tabBarTemplate"_s), kPatienceMs);
        m_webshare->clearScripts();
    }

    // At logout the login screen replaces the main screen under an open notice: typing does not
    // reach the hidden field, Menu still closes the notice, and then the field has the focus.
    void noticeKeepsTheKeysWhileALogoutSwapsInTheLogin() {
        storeLogin(true);
        QVERIFY2(start(), qPrintable(m_startProblem));
        QTRY_VERIFY_WITH_TIMEOUT(item(u"tabBarTemplate"_s), kPatienceMs);
        presentNotice();
        QTRY_VERIFY_WITH_TIMEOUT(noticeTakesKeys(), kPatienceMs);
        m_root->appState()->setIsLoggedIn(false);
        QCOMPARE(routeName(), u"login"_s);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"usernameField"_s), kPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(item(u"routedContent"_s)->opacity(), 1.0, kPatienceMs); // the new screen's fade
        QVERIFY(noticeHasTheFocus());
        type(m_window, u"typed"_s);
        QCOMPARE(item(u"usernameField"_s)->property("text").toString(), QString());
        QTest::keyClick(m_window, Qt::Key_Escape); // Menu
        QTRY_COMPARE_WITH_TIMEOUT(focused(), u"usernameField"_s, kPatienceMs);
        QVERIFY(!noticeOpen());
    }

    // The update notice pending while the viewer fills the form never comes over it: every
    // character reaches the fields, a quick Select after the Down to the button logs in, and the
    // notice comes up on the main screen.
    void noticePendingDuringTheLoginShowsOnTheMainScreen() {
        storeLogin(false);
        QVERIFY2(start(), qPrintable(m_startProblem));
        QTRY_COMPARE_WITH_TIMEOUT(focused(), u"usernameField"_s, kPatienceMs);
        type(m_window, kName);
        presentNotice();
        QTest::keyClick(m_window, Qt::Key_Down);
        QCOMPARE(focused(), u"passwordField"_s);
        type(m_window, kPassword);
        QTest::keyClick(m_window, Qt::Key_Down);
        QCOMPARE(focused(), u"loginButton"_s);
        QTest::qWait(350); // the viewer's short pause before Select, not a wait for anything
        QVERIFY(!noticeOpen());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(routeName(), u"tabBar"_s, kPatienceMs);
        QCOMPARE(m_service.hits(fakes::FakeWebshare::kLogin), 1);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"tabBarTemplate"_s), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(noticeHasTheFocus(), kPatienceMs);
        shoot(u"main-update-notice"_s);
        QTRY_VERIFY_WITH_TIMEOUT(noticeTakesKeys(), kPatienceMs);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!noticeOpen(), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(focusWithin(u"tabBarTemplate"_s), kPatienceMs);
    }

    // The notice comes up on its own, maybe under a press meant for the screen: keys before its first
    // frame on the screen and in the half second after it do nothing and it stays up (so the viewer
    // sees why the screen did not act); after that, Select closes it. The notice's clock is virtual;
    // its first frame is held back `firstFrameMs` on that clock (a loaded machine drew it 0.15-0.2 s
    // after it was opened): the test keeps the event loop, and with it the frame, until then.
    void noticeIgnoresKeysUntilSeen_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("firstFrameMs");
        QTest::addColumn<int>("pressMs"); // after the notice was opened
        QTest::addColumn<bool>("closes");
        QTest::newRow("Select at once") << int(Qt::Key_Return) << 0 << 0 << false;
        QTest::newRow("Select at 100 ms") << int(Qt::Key_Return) << 0 << 100 << false;
        QTest::newRow("Select at 300 ms") << int(Qt::Key_Return) << 0 << 300 << false;
        QTest::newRow("Select at 700 ms") << int(Qt::Key_Return) << 0 << 700 << true;
        QTest::newRow("Menu at 100 ms") << int(Qt::Key_Escape) << 0 << 100 << false;
        QTest::newRow("Select at 700 ms, before a first frame at 800 ms") << int(Qt::Key_Return) << 800 << 700 << false;
        QTest::newRow("Select 200 ms after a first frame at 400 ms") << int(Qt::Key_Return) << 400 << 600 << false;
        QTest::newRow("Select 600 ms after a first frame at 400 ms") << int(Qt::Key_Return) << 400 << 1000 << true;
    }
    void noticeIgnoresKeysUntilSeen() {
        QFETCH(int, key);
        QFETCH(int, firstFrameMs);
        QFETCH(int, pressMs);
        QFETCH(bool, closes);
        platform::VirtualTimeScheduler clock;
        ArmingTimer::setSchedulerForTesting(&clock);
        const auto realClock = qScopeGuard([] { ArmingTimer::setSchedulerForTesting(nullptr); });
        storeLogin(true);
        QVERIFY2(start(), qPrintable(m_startProblem));
        QTRY_VERIFY_WITH_TIMEOUT(item(u"tabBarTemplate"_s), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(focusOnACard(), kPatienceMs);
        presentNotice();
        // Up at once, with the focus; nothing has drawn it yet.
        QVERIFY(noticeHasTheFocus());
        const ArmingTimer *arming = m_window->findChild<QObject *>(u"alertFromCpp"_s)->findChild<ArmingTimer *>();
        QVERIFY(arming);
        QVERIFY(!arming->seen());
        const auto advanceTo = [&clock](int ms) { clock.advance(std::chrono::milliseconds(ms) - clock.now()); };
        const auto pressKey = [&] {
            advanceTo(pressMs);
            QTest::keyClick(m_window, Qt::Key(key));
        };
        if (pressMs < firstFrameMs)
            pressKey();
        advanceTo(firstFrameMs);
        QTRY_VERIFY_WITH_TIMEOUT(arming->seen(), kPatienceMs); // the first frame with the notice reached the screen
        if (pressMs >= firstFrameMs)
            pressKey();
        // A press acts at once: an alert that closes has begun to close on return.
        QCOMPARE(noticeOpen(), !closes);
        if (!closes) {
            QVERIFY(noticeHasTheFocus());
            advanceTo(std::max(pressMs, firstFrameMs) + 500);
            QTest::keyClick(m_window, Qt::Key_Return);
            QVERIFY(!noticeOpen());
        }
        // The key reached nothing under the notice: the viewer is back on a card of the home.
        QTRY_VERIFY_WITH_TIMEOUT(focusOnACard(), kPatienceMs);
        QVERIFY(!item(u"detailPage"_s));
        QCOMPARE(routeName(), u"tabBar"_s);
    }

    // The notice pending at start never comes over the launch picture: it comes up when the main
    // screen appears, before the viewer acts on it.
    void noticeComesUpWhenTheMainScreenAppears() {
        storeLogin(true);
        QVERIFY2(start(LaunchImage::hold), qPrintable(m_startProblem));
        QTRY_VERIFY_WITH_TIMEOUT(item(u"tabBarTemplate"_s), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(focusWithin(u"tabBarTemplate"_s), kPatienceMs);
        presentNotice();
        QTest::qWait(1500); // longer than a focus rest: nothing else would bring the notice up
        QVERIFY(!noticeOpen());
        QQuickItem *launch = item(u"launchOverlay"_s);
        launch->setProperty("isVisible", false);
        QTRY_VERIFY_WITH_TIMEOUT(noticeHasTheFocus(), kPatienceMs);
        QVERIFY(!launch->isVisible());
    }

    // Once the viewer is browsing, the notice waits until the focus has rested.
    void noticeWaitsForTheFocusToRestWhileTheViewerBrowses() {
        storeLogin(true);
        QVERIFY2(start(), qPrintable(m_startProblem));
        QTRY_VERIFY_WITH_TIMEOUT(item(u"tabBarTemplate"_s), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(focusWithin(u"tabBarTemplate"_s), kPatienceMs);
        QTest::keyClick(m_window, Qt::Key_Down);
        presentNotice();
        QVERIFY(!noticeOpen()); // not at once: the viewer has acted
        QTRY_VERIFY_WITH_TIMEOUT(noticeTakesKeys(), kPatienceMs);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!noticeOpen(), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(focusWithin(u"tabBarTemplate"_s), kPatienceMs);
    }

    // An alert that answers the viewer waits while a text field has the focus: every character
    // reaches the field, and the alert shows once the focus leaves the fields.
    void alertWaitsWhileTheViewerTypes() {
        storeLogin(false);
        QVERIFY2(start(), qPrintable(m_startProblem));
        QTRY_COMPARE_WITH_TIMEOUT(focused(), u"usernameField"_s, kPatienceMs);
        type(m_window, u"demo"_s);
        m_root->alerts()->showOKAlert(u"Error Occured"_s, u"Something failed."_s);
        type(m_window, u"12345"_s);
        QCOMPARE(item(u"usernameField"_s)->property("text").toString(), u"demo12345"_s);
        QTest::keyClick(m_window, Qt::Key_Down);
        QCOMPARE(focused(), u"passwordField"_s);
        type(m_window, u"pw"_s);
        QCOMPARE(item(u"passwordField"_s)->property("text").toString(), u"pw"_s);
        QVERIFY(!noticeOpen());
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(noticeHasTheFocus(), kPatienceMs);
        shoot(u"login-held-alert"_s);
        QTRY_VERIFY_WITH_TIMEOUT(noticeTakesKeys(), kPatienceMs);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(focused(), u"loginButton"_s, kPatienceMs);
        QCOMPARE(item(u"usernameField"_s)->property("text").toString(), u"demo12345"_s);
    }

    void refusedLoginShowsTheAlertAndKeepsTheForm() {
        storeLogin(false);
        QVERIFY2(start(), qPrintable(m_startProblem));
        QTRY_COMPARE_WITH_TIMEOUT(focused(), u"usernameField"_s, kPatienceMs);
        type(m_window, kName);
        QTest::keyClick(m_window, Qt::Key_Down);
        QCOMPARE(focused(), u"passwordField"_s);
        type(m_window, u"wrong"_s);
        QTest::keyClick(m_window, Qt::Key_Down);
        QCOMPARE(focused(), u"loginButton"_s);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"alertButton0"_s) && item(u"alertButton0"_s)->hasActiveFocus(), kPatienceMs);
        QVERIFY(!m_root->appState()->activityOverlayLoading());
        QVERIFY(!m_root->appState()->isLoggedIn());
        QCOMPARE(item(u"alertTitle"_s)->property("text").toString(), u"Error Occured"_s);
        // Said in the viewer's language; the error's code is in the log.
        QCOMPARE(item(u"alertMessage"_s)->property("text").toString(), u"Wrong user name or password."_s);
        QFile log(Log::shared().file());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Webshare login failed: The operation couldn’t be completed. "
                                       "(WSKit.WSAPIService.WSServiceError error 3.)"));
        shoot(u"login-error-alert"_s);
        QTest::keyClick(m_window, Qt::Key_Right); // nowhere to go: the alert keeps the focus
        QVERIFY(item(u"alertButton0"_s)->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(focused(), u"loginButton"_s, kPatienceMs);
        QCOMPARE(item(u"usernameField"_s)->property("text").toString(), kName);
        QCOMPARE(item(u"passwordField"_s)->property("text").toString(), u"wrong"_s);
        QCOMPARE(routeName(), u"login"_s);
    }

    // A keyring that takes calls and answers none: the window comes up and stays live, the login
    // screen says the keyring did not answer, and the stored login is kept: once the keyring answers,
    // closing the notice (the viewer's "try again") reads it, and the main screen comes.
    void stuckKeyringKeepsTheWindowLiveAndTheLogin() {
        storeLogin(true);
        const auto normal = platform::Keychain::timeout();
        // A main thread that waited for the keyring would stop for the whole of its time; a loaded
        // machine stalls it for a few seconds at most, so no stop may reach half of it.
        constexpr int kKeyringWaitMs = 10000;
        platform::Keychain::setTimeoutForTesting(std::chrono::milliseconds(kKeyringWaitMs));
        platform::testing::StuckKeyring keyring;
        QVERIFY(keyring.isStuck());
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(start(), qPrintable(m_startProblem));
        QVERIFY2(m_rootBuildMs < kKeyringWaitMs / 2, qPrintable(QString::number(m_rootBuildMs))); // it did not wait
        qint64 last = clock.elapsed(), longestGap = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start(20);
        QTRY_VERIFY_WITH_TIMEOUT(alertShows(), kPatienceMs);
        tick.stop();
        QVERIFY2(longestGap < kKeyringWaitMs / 2, qPrintable(QString::number(longestGap)));
        QCOMPARE(routeName(), u"login"_s);
        QCOMPARE(item(u"alertMessage"_s)->property("text").toString(),
                 localized(Resource::Text::keyring_not_answering));
        shoot(u"login-keyring-alert"_s);
        keyring.resume();
        platform::Keychain::setTimeoutForTesting(normal);
        QVERIFY(loginIsStored());

        QTest::keyClick(m_window, Qt::Key_Return); // closes the alert
        QTRY_COMPARE_WITH_TIMEOUT(routeName(), u"tabBar"_s, kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(focusWithin(u"tabBarTemplate"_s), kPatienceMs);
        QCOMPARE(m_service.requestCount(), 0);
    }

    // A locked keyring asks for its password in its own window, when the stored login is read at the
    // start or when a login is saved; one without a default keyring asks for a password for a new one
    // when the login is saved. The app waits for the viewer's answer (longer than for a keyring that
    // does not answer), then goes on or says what happened: Menu closes the keyring's window, and the
    // keyring stays locked (or none is made).
    void lockedKeyringAsksTheViewer_data() {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<bool>("noDefault"); // no default keyring: none locked
        QTest::addColumn<bool>("unlocks");   // or chooses a password for a new one
        QTest::addColumn<QString>("alert");  // empty: the main screen comes
        const QString notSaved = u"Your login could not be saved in the keychain."_s;
        QTest::newRow("at the start, unlocked") << true << false << true << QString();
        QTest::newRow("at the start, closed") << true << false << false << localized(Resource::Text::keyring_locked);
        QTest::newRow("at the login, unlocked") << false << false << true << QString();
        QTest::newRow("at the login, closed") << false << false << false << notSaved;
        QTest::newRow("at the login, no default keyring, one chosen") << false << true << true << QString();
        QTest::newRow("at the login, no default keyring, closed") << false << true << false << notSaved;
    }
    void lockedKeyringAsksTheViewer() {
        QFETCH(bool, atStart);
        QFETCH(bool, noDefault);
        QFETCH(bool, unlocks);
        QFETCH(QString, alert);
        using platform::testing::KeyringWindow;
        using platform::testing::TestKeyring;
        if (atStart)
            storeLogin(true);
        else
            removeLogin();
        QString keyring;
        if (noDefault) {
            QVERIFY(TestKeyring::removeDefault());
        } else {
            keyring = TestKeyring::unlockedDefault();
            QVERIFY(!keyring.isEmpty());
            QVERIFY(TestKeyring::lock(keyring));
        }
        QVERIFY(TestKeyring::endPrompter(kPatienceMs));
        const auto normal = platform::Keychain::timeout();
        constexpr int kLimitMs = 1500; // for a keyring that does not answer; the viewer takes longer
        platform::Keychain::setTimeoutForTesting(std::chrono::milliseconds(kLimitMs));
        const auto restore = qScopeGuard([normal] {
            platform::Keychain::setTimeoutForTesting(normal);
            if (KeyringWindow::isUp())
                KeyringWindow::close(kPatienceMs);
            TestKeyring::unlockedDefault();
        });
        QElapsedTimer clock;
        QVERIFY2(start(), qPrintable(m_startProblem));
        if (!atStart) {
            QTRY_COMPARE_WITH_TIMEOUT(focused(), u"usernameField"_s, kPatienceMs);
            type(m_window, kName);
            QTest::keyClick(m_window, Qt::Key_Down);
            type(m_window, kPassword);
            QTest::keyClick(m_window, Qt::Key_Down);
            QCOMPARE(focused(), u"loginButton"_s);
            QTest::keyClick(m_window, Qt::Key_Return);
        }
        clock.start();
        QVERIFY2(KeyringWindow::await(kPatienceMs), "the keyring's window did not come up");
        QVERIFY(QTest::qWaitFor([&] { return clock.elapsed() > 2 * kLimitMs; }));
        // Still waiting for the viewer: no alert, and at the login the activity card stays.
        QVERIFY(!alertShows());
        QCOMPARE(m_root->appState()->activityOverlayLoading(), !atStart);
        // The keyring's window is over the app's, which is dark: its light face shows near its corner.
        const QImage screen = m_window->screen()->grabWindow(0).toImage();
        QVERIFY(screen.save(shotPath(atStart ? u"start-keyring-window"_s : u"login-keyring-window"_s)));
        const QRect prompt = KeyringWindow::geometry();
        QVERIFY(!prompt.isEmpty());
        const QPoint corner = prompt.bottomLeft() + QPoint(8, -8);
        QVERIFY2(qGray(screen.pixel(corner)) > 180, "the keyring's window is under the app's");
        if (!unlocks)
            QVERIFY(KeyringWindow::close(kPatienceMs));
        else if (noDefault)
            QVERIFY(KeyringWindow::choose(TestKeyring::password(), kPatienceMs));
        else
            QVERIFY(KeyringWindow::unlock(TestKeyring::password(), kPatienceMs));
        // The keyring's window had the keyboard; the app has it back.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isActive(), kPatienceMs);
        if (alert.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(routeName(), u"tabBar"_s, kPatienceMs);
            QTRY_VERIFY_WITH_TIMEOUT(focusWithin(u"tabBarTemplate"_s), kPatienceMs);
            QCOMPARE(m_service.hits(fakes::FakeWebshare::kLogin), atStart ? 0 : 1);
            keyring = TestKeyring::defaultKeyring();
            QVERIFY(!keyring.isEmpty() && !TestKeyring::isLocked(keyring));
            QCOMPARE(WSKit::WSStore().username(), std::optional(kName));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(alertShows(), kPatienceMs);
        QCOMPARE(item(u"alertMessage"_s)->property("text").toString(), alert);
        QVERIFY(!m_root->appState()->activityOverlayLoading());
        QCOMPARE(routeName(), u"login"_s);
        QVERIFY(noDefault ? TestKeyring::defaultKeyring().isEmpty() : TestKeyring::isLocked(keyring));
        QTest::keyClick(m_window, Qt::Key_Escape); // Menu closes the alert; the keyring asks nothing more
        QTRY_VERIFY_WITH_TIMEOUT(!noticeOpen(), kPatienceMs);
        QVERIFY(!KeyringWindow::isUp());
        QCOMPARE(routeName(), u"login"_s);
        QVERIFY(!TestKeyring::unlockedDefault().isEmpty());
        // What was stored is kept, and nothing was saved behind the alert.
        QCOMPARE(WSKit::WSStore().username(), atStart ? std::optional(kName) : std::nullopt);
    }

    // Webshare no longer accepts the stored token and refuses the stored login too: the login is
    // forgotten and the login screen comes back saying why.
    void refusedStoredLoginReturnsToTheLoginScreen() {
        storeLogin(true);
        m_webshare->script(fakes::FakeWebshare::kLogin,
                           fakes::FakeWebshare::fatal(u"LOGIN_FATAL_1"_s, u"Wrong password."_s));
        QVERIFY2(start(), qPrintable(m_startProblem));
        QTRY_COMPARE_WITH_TIMEOUT(routeName(), u"tabBar"_s, kPatienceMs);
        platform::testing::Recorder link(m_appData->webshare->getStream(u"clip"_s));
        // Two requests and up to seven keychain operations (each allowed the keychain's 5 s), every
        // step handed back to the main thread, which meanwhile builds the main screen and gets the
        // player ready: on a busy machine that takes well over ten seconds.
        QVERIFY(link.wait(60000));
        QTRY_COMPARE_WITH_TIMEOUT(routeName(), u"login"_s, kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(alertShows(), kPatienceMs);
        QCOMPARE(item(u"alertMessage"_s)->property("text").toString(),
                 u"Your Webshare login is no longer valid. Please log in again."_s);
        QVERIFY(!WSKit::WSStore().token());
        shoot(u"login-expired-alert"_s);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(focused(), u"usernameField"_s, kPatienceMs);
        m_webshare->clearScripts();
    }

    void launchImageCoversEverything() {
        storeLogin(false);
        QVERIFY2(start(LaunchImage::hold), qPrintable(m_startProblem));
        QQuickItem *launch = item(u"launchOverlay"_s);
        QVERIFY(launch->isVisible());
        m_root->appState()->setActivityOverlayState(ActivityOverlayView::OverlayState::loading(u"Trying to login.."_s));
        shoot(u"root-launch-overlay"_s);
        // The launch picture is on top: its green mark, not the activity card, is in the middle.
        const QRgb middle = pixel(860, 350);
        QVERIFY2(qGreen(middle) > qRed(middle) + 40, qPrintable(QString::number(middle, 16)));
        QVERIFY(!activityCardShows());
        // What it covers is not drawn, and keeps the focus.
        QCOMPARE(item(u"routedContent"_s)->parentItem()->opacity(), 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(focused(), u"usernameField"_s, kPatienceMs);
        launch->setProperty("isVisible", false);
        QTRY_VERIFY_WITH_TIMEOUT(!launch->isVisible(), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(activityCardShows(), kPatienceMs); // the activity card shows once the picture is gone
        QVERIFY(!item(u"launchImage"_s));                           // and the picture is freed
        shoot(u"root-activity-overlay"_s);
        m_root->appState()->setActivityOverlayState(ActivityOverlayView::OverlayState::hide());
        QTRY_VERIFY_WITH_TIMEOUT(!item(u"activityOverlay"_s)->isVisible(), kPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(focused(), u"usernameField"_s, kPatienceMs);
    }

    // Only the Basic control style is loaded: every other style loads it besides itself.
    void loadsOneControlStyle() {
        storeLogin(false);
        QVERIFY2(start(), qPrintable(m_startProblem));
        QFile maps(u"/proc/self/maps"_s);
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray loaded = maps.readAll();
        QVERIFY(loaded.contains("qtquickcontrols2basicstyleplugin"));
        for (const char *other : {"fusionstyle", "materialstyle", "universalstyle", "imaginestyle"})
            QVERIFY2(!loaded.contains(other), other);
    }

    // The picture stays about 4 s from its first frame on screen, however slowly the app started:
    // at least 3.5 s (the app's timer runs on the scene's animation clock, not on this one); a busy
    // machine can only make it longer.
    void launchImageGoesAfterFourSeconds() {
        storeLogin(false);
        QVERIFY2(start(LaunchImage::keep), qPrintable(m_startProblem));
        QQuickItem *launch = item(u"launchOverlay"_s);
        QTRY_VERIFY_WITH_TIMEOUT(m_launchGoneMs >= 0, kPatienceMs);
        QVERIFY2(m_launchShownMs >= 0, "no frame showed the launch picture before it went");
        const qint64 shownMs = m_launchGoneMs - m_launchShownMs;
        QVERIFY2(shownMs >= 3500, qPrintable(u"shown for %1 ms"_s.arg(shownMs)));
        QTRY_VERIFY_WITH_TIMEOUT(!launch->isVisible(), kPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(focused(), u"usernameField"_s, kPatienceMs);
    }

    // Keys pressed during the launch picture act on nothing the viewer cannot see: the screen under
    // it keeps its focus, and takes keys once the picture goes. An alert that comes up over the
    // picture takes its keys all the same: Select closes it, and reaches nothing under it.
    void keysDuringTheLaunchPictureActOnNothing_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("alert");
        QTest::newRow("Return on a card of the home") << true << false;
        QTest::newRow("typing in the login") << false << false;
        QTest::newRow("an alert over the picture") << true << true;
    }
    void keysDuringTheLaunchPictureActOnNothing() {
        QFETCH(bool, loggedIn);
        QFETCH(bool, alert);
        storeLogin(loggedIn);
        QVERIFY2(start(LaunchImage::hold), qPrintable(m_startProblem));
        if (loggedIn)
            QTRY_VERIFY_WITH_TIMEOUT(focusOnACard(), kPatienceMs);
        else
            QTRY_COMPARE_WITH_TIMEOUT(focused(), u"usernameField"_s, kPatienceMs);
        if (alert) {
            m_root->alerts()->showOKAlert(u"Error Occured"_s, u"Something failed."_s);
            QTRY_VERIFY_WITH_TIMEOUT(noticeTakesKeys(), kPatienceMs);
            QVERIFY(item(u"launchOverlay"_s)->isVisible());
            QTest::keyClick(m_window, Qt::Key_Return);
            QVERIFY(!noticeOpen()); // a press acts at once: an alert that closes has begun to close
            QTRY_VERIFY_WITH_TIMEOUT(focusOnACard(), kPatienceMs);
            QVERIFY(!item(u"detailPage"_s));
        }
        // The home may still be filling its rows, and its first focus follows them until the viewer
        // moves it: there the keys are seen to act on nothing by the page they would have opened.
        const auto focusKept = [this, loggedIn, focus = focusedName()] {
            return loggedIn ? focusOnACard() : focusedName() == focus;
        };
        type(m_window, kName);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTest::keyClick(m_window, Qt::Key_Return);
        QVERIFY2(focusKept(), qPrintable(focusedName()));
        QVERIFY(!item(u"detailPage"_s));
        QQuickItem *launch = item(u"launchOverlay"_s);
        launch->setProperty("isVisible", false);
        QTRY_VERIFY_WITH_TIMEOUT(!launch->isVisible(), kPatienceMs);
        QVERIFY2(focusKept(), qPrintable(focusedName()));
        QVERIFY(!item(u"detailPage"_s));
        if (loggedIn) {
            tavio::test::quickClick(m_window, Qt::Key_Return); // a card: a click, not a hold
            QTRY_VERIFY_WITH_TIMEOUT(item(u"detailPage"_s), kPatienceMs);
        } else {
            QCOMPARE(item(u"usernameField"_s)->property("text").toString(), QString());
            type(m_window, kName);
            QCOMPARE(item(u"usernameField"_s)->property("text").toString(), kName);
        }
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
