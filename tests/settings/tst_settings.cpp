// The settings view models against fake Webshare, OpenSubtitles and file hosts over real HTTP, a
// real watch-history file, the real user defaults and a real keychain.
#include "SettingsFixture.h"
#include "Tavio_tvOS/core/Log.h"
#include "Tavio_tvOS/services/SpeedTest.h"
#include "Tavio_tvOS/settings/InterfaceSettingViewModel.h"
#include "Tavio_tvOS/settings/OpenSubtitlesSettingScreenViewModel.h"
#include "Tavio_tvOS/settings/SettingScreenViewModel.h"
#include "Tavio_tvOS/settings/SettingStore.h"
#include "Tavio_tvOS/settings/SubtitlesSettingScreenViewModel.h"
#include "Tavio_tvOS/settings/TraktSettingScreenViewModel.h"
#include "Tavio_tvOS/settings/WebshareSettingScreenViewModel.h"
#include "platform/UserDefaults.h"
#include "tests/tools/Patience.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace tavio;
using namespace settings_testing;
using namespace Qt::StringLiterals;
using fakes::FakeOpenSubtitles;
using fakes::FakeWebshare;
using tavio::test::kPatienceMs;

namespace {

// The user-defaults key under which a finished speed test keeps its rate in Mbps. Tests seed it to
// see how the screen formats a stored value, and read it back to see what a run stored; init
// removes it so every row starts as if never tested.
const QString kSpeed = u"NetworkSpeed"_s;
// The interface and subtitle keys that clearAppData must remove from the defaults;
// clearAppDataLeavesNothingBehind checks each of them, plus kSpeed, with contains().
const QStringList kPreferenceKeys{u"layout"_s,        u"imageQuality"_s,     u"fanartQuality"_s,
                                  u"tabBarVariant"_s, u"subtitleFontSize"_s, u"subtitleFontColor"_s};

// Every test writes through this same standard store that the view models read, and values outlive
// a row, so a test that sets a key removes it again (see init and
// clearWatchedHistoryErasesEveryRecord).
platform::UserDefaults &defaults() {
    return platform::UserDefaults::standard();
}

} // namespace

// One SettingsWorld serves every row: initTestCase starts it once, and init puts back the state
// that earlier rows may have changed (scripts, dropped requests, login, stored speed, info-list
// path).
class TestSettings : public QObject {
    Q_OBJECT

    SettingsWorld m_world;

    // Gives direct access to where the Webshare service keeps username, password hash and token.
    // Tests use it to change or inspect those parts behind a screen's back, for example to check
    // that logout leaves all three nullopt.
    WSKit::WebshareStoring &webshareStore() { return m_world.appData->webshare->storage(); }

private slots:
    // A failed start fails initTestCase, and QtTest then runs none of the other slots, so no row
    // runs against a half-started world.
    void initTestCase() { QVERIFY(m_world.start()); }

    void init() {
        m_world.webshare->clearScripts();
        m_world.openSubtitles->clearScripts();
        // Zero stops the request dropping that failedAccountRequestKeepsTheDays and the "no
        // answer" logout row ask for, so a row never inherits lost requests.
        m_world.service.dropRequests(0);
        // Logout rows leave the app state logged out, and logIn restores the stored Webshare
        // login, so both are reset before each row.
        m_world.appState->setIsLoggedIn(true);
        QVERIFY(m_world.logIn());
        // Cleared after logIn so the login's own requests do not count toward the hits() and
        // requestCount() checks that follow.
        m_world.service.clearRequests();
        defaults().remove(kSpeed);
        // versionLine points the app info at other files, so each row starts again from the full
        // info list.
        platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_TEST_DATA_DIR "/Info-full.plist"));
    }

    // ---- the settings tab ----

    void listsTheThreeServices() {
        SettingScreenViewModel model(m_world.appState, m_world.appData);
        const QVariantList services = model.property("services").toList();
        QCOMPARE(services.size(), 3);
        // Reads one named key from the map at index i, e.g. field(1, "icon") is the second
        // service's icon text.
        const auto field = [&](int i, const char *name) { return services.at(i).toMap().value(QLatin1String(name)); };
        QCOMPARE(field(0, "title").toString(), u"Webshare"_s);
        QCOMPARE(field(0, "icon").toString(), u"webshare_logo"_s);
        QCOMPARE(field(1, "title").toString(), u"Trakt.tv"_s);
        QCOMPARE(field(1, "icon").toString(), u"trakt"_s);
        QCOMPARE(field(2, "title").toString(), u"OpenSubtitles"_s);
        QCOMPARE(field(2, "icon").toString(), u"open_subtitles_logo"_s);
    }

    // Three stored states: nothing, a double rounded to one decimal (12.345 shows as "12.3 Mbps"),
    // and a text that is no number, which shows the same as nothing.
    void speedStartsFromTheStoredRate_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("never tested") << QVariant() << u"0.0 Mbps"_s;
        QTest::newRow("a rate") << QVariant(12.345) << u"12.3 Mbps"_s;
        QTest::newRow("not a number") << QVariant(u"fast"_s) << u"0.0 Mbps"_s;
    }
    void speedStartsFromTheStoredRate() {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        // Only valid values are written; for the "never tested" row the key stays absent, because
        // init removed it.
        if (stored.isValid())
            defaults().setValue(kSpeed, stored);
        const SettingScreenViewModel model(m_world.appState, m_world.appData);
        QCOMPARE(model.speedTestResult(), shown);
        // Building the screen sends nothing: the shown rate comes from the defaults alone.
        QCOMPARE(m_world.service.requestCount(), 0);
    }

    // The overlay shows while the test runs; the result replaces the text and is what the next
    // launch shows.
    void speedTestShowsItsResult() {
        SettingScreenViewModel model(m_world.appState, m_world.appData);
        QSignalSpy result(&model, &SettingScreenViewModel::speedTestResultChanged);
        model.runSpeedTest();
        // The overlay is set within runSpeedTest itself, before any reply, so it is checked
        // without waiting.
        QVERIFY(m_world.appState->activityOverlayLoading());
        QCOMPARE(m_world.appState->activityOverlayText(), u"Testing speed..."_s);
        // The test downloads a file from the fake host over real HTTP, so the wait is long.
        QTRY_VERIFY_WITH_TIMEOUT(!m_world.appState->activityOverlayLoading(), 15000);
        QVERIFY2(model.errorMessage().isEmpty(), qPrintable(model.errorMessage()));
        QCOMPARE(result.count(), 1);
        // Exactly one digit after the point, whatever the measured rate.
        QVERIFY(QRegularExpression(u"^\\d+\\.\\d Mbps$"_s).match(model.speedTestResult()).hasMatch());
        QVERIFY(defaults().doubleValue(kSpeed) > 0);
        // The shown text and the stored number agree through SpeedTest::formatted, so what is
        // stored is the value behind the text.
        QCOMPARE(model.speedTestResult(), SpeedTest::formatted(defaults().doubleValue(kSpeed)));
        // A fresh screen stands for the next launch and must read back the same text from the
        // defaults.
        QCOMPARE(SettingScreenViewModel(m_world.appState, m_world.appData).speedTestResult(), model.speedTestResult());
        // One run asks Webshare for one file link.
        QCOMPARE(m_world.service.hits(FakeWebshare::kFileLink), 1);
    }

    void failedSpeedTestKeepsTheLastResult_data() {
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QString>("message");
        // An empty expected message means any error text passes; only the no-token row pins the
        // exact words.
        QTest::newRow("Webshare refuses the link") << true << QString();
        QTest::newRow("not logged in") << false << u"We miss your login token"_s;
    }
    void failedSpeedTestKeepsTheLastResult() {
        QFETCH(bool, withToken);
        QFETCH(QString, message);
        // 3.21 is seeded so the row can show that neither the text ("3.2 Mbps") nor the stored
        // number changes when a run fails.
        defaults().setValue(kSpeed, 3.21);
        // Both rows script the fatal reply; in the no-token row it is never reached, which the hit
        // count of 0 shows.
        m_world.webshare->script(FakeWebshare::kFileLink,
                                 FakeWebshare::fatal(u"FILE_LINK_FATAL_1"_s, u"File not found"_s));
        if (!withToken) {
            // Waits until the Webshare logout has finished, so the speed test starts with no token
            // in the store.
            platform::testing::Recorder<bool> logout(m_world.appData->webshare->logout());
            QVERIFY(logout.wait(10000));
        }
        SettingScreenViewModel model(m_world.appState, m_world.appData);
        model.runSpeedTest();
        // The error, not the overlay, marks the end of a failed run; the overlay is checked hidden
        // right after.
        QTRY_VERIFY_WITH_TIMEOUT(!model.errorMessage().isEmpty(), 15000);
        if (!message.isEmpty())
            QCOMPARE(model.errorMessage(), message);
        QVERIFY(!m_world.appState->activityOverlayLoading());
        QCOMPARE(model.speedTestResult(), u"3.2 Mbps"_s);
        QCOMPARE(defaults().doubleValue(kSpeed), 3.21);
        model.clearError();
        QVERIFY(model.errorMessage().isEmpty());
        // A refusal may be a token Webshare no longer takes: asked once more after a new login.
        QCOMPARE(m_world.service.hits(FakeWebshare::kFileLink), withToken ? 2 : 0);
    }

    // Two presses run two tests, each ending hides the overlay; a screen that goes ends its tests
    // and takes the overlay with it.
    void speedTestsEndWithTheirScreen() {
        SettingScreenViewModel model(m_world.appState, m_world.appData);
        // Counts every show or hide of the shared overlay across both presses.
        QSignalSpy overlay(m_world.appState.get(), &AppState::activityOverlayStateChanged);
        model.runSpeedTest();
        // The second press comes while the first test still runs; both must reach the file host.
        model.runSpeedTest();
        QTRY_VERIFY_WITH_TIMEOUT(!m_world.appState->activityOverlayLoading(), 15000);
        // Two hits: each press made its own file-link request.
        QTRY_COMPARE_WITH_TIMEOUT(m_world.service.hits(FakeWebshare::kFileLink), 2, kPatienceMs);
        // Shown, then hidden by the first ending; the second ends hidden.
        QTRY_COMPARE_WITH_TIMEOUT(overlay.count(), 2, kPatienceMs);

        // Kept on the heap so it can be destroyed mid-test, while its speed test still runs.
        auto leaving = std::make_unique<SettingScreenViewModel>(m_world.appState, m_world.appData);
        leaving->runSpeedTest();
        QVERIFY(m_world.appState->activityOverlayLoading());
        // Destroying the screen must hide the overlay at once; the next line checks it without any
        // wait.
        leaving.reset();
        QVERIFY(!m_world.appState->activityOverlayLoading());
    }

    // Only the full info list gives a line; a missing build number, a build number that is no
    // text, or a missing file each give an empty string.
    void versionLine_data() {
        QTest::addColumn<QString>("plist");
        QTest::addColumn<QString>("line");
        QTest::newRow("both versions") << u"Info-full.plist"_s << u"App version 2.1_45"_s;
        QTest::newRow("no build number") << u"Info-no-build.plist"_s << QString();
        QTest::newRow("a build number that is no text") << u"Info-build-number.plist"_s << QString();
        QTest::newRow("no information list") << u"missing.plist"_s << QString();
    }
    void versionLine() {
        QFETCH(QString, plist);
        QFETCH(QString, line);
        // The path is set before the model is built, since the model reads the line from the info
        // list; init sets it back.
        platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_TEST_DATA_DIR "/") + plist);
        QCOMPARE(SettingScreenViewModel(m_world.appState, m_world.appData).property("versionLine").toString(), line);
    }

    void clearWatchedHistoryErasesEveryRecord() {
        WatchedDataService &history = *m_world.appData->coreDataService;
        // The record is saved and fetched first, so its absence after clearing is due to
        // clearWatchedHistory and not to a failed write.
        history.createShow(u"show-1"_s, MirelKit::VxMediaType::movie, {}, 0.5f, 60);
        history.save();
        QVERIFY(history.fetchShow(u"show-1"_s).value());
        // A preference set beside the history shows that clearing the history leaves the defaults
        // alone; it is removed at the end because defaults outlive the row.
        defaults().setValue(u"layout"_s, u"poster"_s);
        SettingScreenViewModel model(m_world.appState, m_world.appData);
        model.clearWatchedHistory();
        QCOMPARE(history.fetchShow(u"show-1"_s).value(), nullptr);
        QCOMPARE(defaults().string(u"layout"_s), u"poster"_s); // only the history
        defaults().remove(u"layout"_s);
    }

    // Everything the confirmation promises goes, the Webshare login stays whole, and the screens
    // follow the defaults at once.
    void clearAppDataLeavesNothingBehind() {
        WatchedDataService &history = *m_world.appData->coreDataService;
        history.createShow(u"show-2"_s, MirelKit::VxMediaType::tvshow, {}, 1.0f, 3600);
        history.save();
        // Each interface, subtitle, speed and OpenSubtitles setting is set to something other than
        // its default, so the reset of each one can be seen.
        InterfaceConfiguration &configuration = *m_world.appState->interfaceConfiguration();
        configuration.setLayout(ShowListLayout::poster);
        configuration.setPreferedImageQuality(MirelKit::VxImageSize::small);
        configuration.setShowDetailFanartQuality(MirelKit::VxImageSize::small);
        configuration.setTabBarVariant(TabBarVariant::custom);
        m_world.appData->settingStore->setSubtitleFontSize(SubtitleFontSize::large);
        m_world.appData->settingStore->setSubtitleFontColor(SubtitleColor::red);
        defaults().setValue(kSpeed, 40.0);
        OpenSubtitlesStoring &os = m_world.openSubtitlesService->storage();
        os.setUsername(kOSName);
        os.setPassword(kOSPassword);
        os.setToken(u"os-token"_s);

        SettingScreenViewModel model(m_world.appState, m_world.appData);
        // Confirms that the seeded rate reached the screen, so the later "0.0 Mbps" is due to the
        // clearing.
        QCOMPARE(model.speedTestResult(), u"40.0 Mbps"_s);
        // Exactly one layoutChanged is expected, showing that the shared configuration follows the
        // cleared defaults at once rather than at the next launch.
        QSignalSpy layout(&configuration, &InterfaceConfiguration::layoutChanged);
        model.clearAppData();

        QCOMPARE(history.fetchShow(u"show-2"_s).value(), nullptr);
        // kSpeed is added to the preference keys, since the stored rate must go too.
        for (const QString &key : kPreferenceKeys + QStringList{kSpeed})
            QVERIFY2(!defaults().contains(key), qPrintable(key));
        QCOMPARE(layout.count(), 1);
        // The values after clearing: fanart layout, medium images, big fanart, native tab bar.
        QCOMPARE(configuration.layout(), ShowListLayout::fanart);
        QCOMPARE(configuration.preferedImageQuality(), MirelKit::VxImageSize::medium);
        QCOMPARE(configuration.showDetailFanartQuality(), MirelKit::VxImageSize::big);
        QCOMPARE(configuration.tabBarVariant(), TabBarVariant::native);
        QCOMPARE(model.speedTestResult(), u"0.0 Mbps"_s);
        // Removal from the keychain is not awaited by clearAppData, so each item is polled until
        // it is gone.
        for (const QString &account : {u"username"_s, u"password"_s, u"token"_s})
            QTRY_COMPARE_WITH_TIMEOUT(SettingsWorld::openSubtitlesItem(account), std::nullopt, kPatienceMs);
        QVERIFY(model.errorMessage().isEmpty());
        // The Webshare login is outside what clearing promises: the service, its stored name and
        // the app state all stay logged in.
        QVERIFY(m_world.appData->webshare->isLoggedIn());
        QCOMPARE(webshareStore().username(), kName);
        QVERIFY(m_world.appState->isLoggedIn());
        // The next launch starts from the defaults too.
        QCOMPARE(InterfaceConfiguration(*m_world.appData->settingStore).layout(), ShowListLayout::fanart);
    }

    // A subtitle choice is kept: the next screen, and the next start (new defaults over the same
    // file), show it; a text that is no choice changes nothing.
    void subtitleChoicesOutliveTheScreenAndARestart() {
        // Starts from empty subtitle settings so the first reads show the defaults, and empties
        // them again at the end for later rows.
        m_world.appData->settingStore->removeAll();
        {
            SubtitlesSettingScreenViewModel model(m_world.appData->settingStore);
            QCOMPARE(model.fontSize(), u"normal"_s);
            QCOMPARE(model.fontColor(), u"0x00FFFFFF"_s);
            QSignalSpy size(&model, &SubtitlesSettingScreenViewModel::fontSizeChanged);
            QSignalSpy color(&model, &SubtitlesSettingScreenViewModel::fontColorChanged);
            // setProperty goes through the meta-object, as a QML binding would, and returns true
            // only for a declared, writable property.
            QVERIFY(model.setProperty("fontSize", u"large"_s));
            QVERIFY(model.setProperty("fontColor", u"0x00FFFF00"_s));
            // "huge" is no size and "yellow" is a colour's title, not its stored hex value, so
            // neither changes anything: each spy stays at one.
            model.setFontSize(u"huge"_s);
            model.setFontColor(u"yellow"_s);
            QCOMPARE(size.count(), 1);
            QCOMPARE(color.count(), 1);
        }
        // Flushes to the file so that a second UserDefaults over the same file reads the new
        // values.
        defaults().synchronize();
        QCOMPARE(defaults().string(u"subtitleFontSize"_s), u"large"_s);
        QCOMPARE(defaults().string(u"subtitleFontColor"_s), u"0x00FFFF00"_s);

        // A separate defaults object over the same file stands in for the next start; the next
        // line proves it is the same file.
        platform::UserDefaults restarted;
        QCOMPARE(restarted.fileName(), defaults().fileName());
        const SubtitlesSettingScreenViewModel again(std::make_shared<SettingStore>(restarted));
        QCOMPARE(again.fontSize(), u"large"_s);
        QCOMPARE(again.fontColor(), u"0x00FFFF00"_s);
        m_world.appData->settingStore->removeAll();
    }

    void interfaceSettingsEditTheSharedConfiguration() {
        SettingScreenViewModel model(m_world.appState, m_world.appData);
        // The settings tab hands out the app state's own configuration object, not a copy, so
        // edits reach every screen.
        QCOMPARE(model.interfaceConfiguration(), m_world.appState->interfaceConfiguration());
        // A default-constructed interface model reaches the same app state without being handed
        // it.
        QCOMPARE(InterfaceSettingViewModel().appState.pointer(), m_world.appState);
    }

    void optionsReadAsTheirCapitalisedRawTexts() {
        // Joins each option as value=title, comma-separated, e.g. "native=Native,custom=Custom".
        const auto titles = [](const QVariantList &options) {
            QStringList list;
            for (const QVariant &option : options)
                list.append(option.toMap().value(u"value"_s).toString() + u'=' +
                            option.toMap().value(u"title"_s).toString());
            return list.join(u',');
        };
        QCOMPARE(titles(SettingOptions::tabBarVariants()), u"native=Native,custom=Custom"_s);
        QCOMPARE(titles(SettingOptions::layouts()), u"fanart=Fanart,poster=Poster"_s);
        QCOMPARE(titles(SettingOptions::imageSizes()), u"small=Small,medium=Medium,big=Big"_s);
        QCOMPARE(titles(SettingOptions::fanartSizes()), u"small=Small,big=Big"_s);
        // Colour options keep lowercase titles and hex values, unlike the other lists.
        QCOMPARE(titles(SettingOptions::subtitleColors()),
                 u"0x00FFFFFF=white,0x00FFFF00=yellow,0x00000000=black,0x00FF0000=red"_s);
    }

    // ---- the Webshare account ----

    void webshareAccountShowsTheStoredLoginAndTheDaysLeft() {
        WebshareSettingScreenViewModel model(m_world.appState, m_world.appData->webshare);
        QCOMPARE(model.property("username").toString(), kName);
        QVERIFY(model.isPasswordStored());
        // "Unknown" until loadUser is called: the constructor sends no user-data request, as the
        // hit count of 0 shows.
        QCOMPARE(model.remainingDaysText(), u"Unknown"_s);
        QCOMPARE(m_world.service.hits(FakeWebshare::kUserData), 0);
        // A name stored later is not seen: it is read once.
        webshareStore().setUsername(u"someone-else"_s);
        QCOMPARE(model.property("username").toString(), kName);
        webshareStore().setUsername(kName);

        // The fake Webshare's default user data gives 27 days.
        model.loadUser();
        QTRY_COMPARE_WITH_TIMEOUT(model.remainingDaysText(), u"27"_s, 10000);
        model.loadUser(); // each appearance asks again
        // Two loadUser calls, two user-data requests: no cached answer is reused.
        QTRY_COMPARE_WITH_TIMEOUT(m_world.service.hits(FakeWebshare::kUserData), 2, kPatienceMs);
        // Nothing of the stored login reaches the screen's properties but the name.
        for (int i = 0; i < model.metaObject()->propertyCount(); ++i) {
            const QVariant value = model.metaObject()->property(i).read(&model);
            QVERIFY(!value.toString().contains(kHash));
        }
    }

    // Days are shown verbatim, markup included, "0" stays "0", and only a missing field gives
    // "Unknown".
    void remainingDaysAreShownAsSent_data() {
        QTest::addColumn<QString>("days"); // empty: the answer has none
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << u"0"_s << u"0"_s;
        QTest::newRow("not a number") << u"<b>12</b>"_s << u"<b>12</b>"_s;
        QTest::newRow("no days") << QString() << u"Unknown"_s;
    }
    void remainingDaysAreShownAsSent() {
        QFETCH(QString, days);
        QFETCH(QString, shown);
        // vip_days is appended only when the row has one, so the "no days" row sends an answer
        // without that field.
        QList<QPair<QString, QString>> answer{{u"status"_s, u"OK"_s}, {u"username"_s, kName}};
        if (!days.isEmpty())
            answer.append({u"vip_days"_s, days});
        m_world.webshare->script(FakeWebshare::kUserData, FakeWebshare::xmlReply(answer));
        WebshareSettingScreenViewModel model(m_world.appState, m_world.appData->webshare);
        // Waiting on userChanged rather than on the text lets the "no days" row, whose text stays
        // "Unknown", still wait for the answer.
        QSignalSpy user(&model, &WebshareSettingScreenViewModel::userChanged);
        model.loadUser();
        QTRY_COMPARE_WITH_TIMEOUT(user.count(), 1, 10000);
        QCOMPARE(model.remainingDaysText(), shown);
    }

    void failedAccountRequestKeepsTheDays() {
        WebshareSettingScreenViewModel model(m_world.appState, m_world.appData->webshare);
        model.loadUser();
        QTRY_COMPARE_WITH_TIMEOUT(model.remainingDaysText(), u"27"_s, 10000);
        // Both the request and its retry are lost, so this loadUser ends in an error.
        m_world.service.dropRequests(2); // the client sends once more after a failure
        model.loadUser();
        QTRY_VERIFY_WITH_TIMEOUT(!model.errorMessage().isEmpty(), 10000);
        // Days from the earlier success survive the failure.
        QCOMPARE(model.remainingDaysText(), u"27"_s);
    }

    // Whatever the server answers, the stored login is gone and the login screen follows; a failure
    // is shown first, and the login screen comes when the viewer closes it.
    void logoutAlwaysEndsAtTheLoginScreen_data() {
        // 0: Webshare confirms; 1: Webshare answers with a fatal status; 2: requests are dropped,
        // so there is no answer.
        QTest::addColumn<int>("outcome");
        QTest::newRow("confirmed") << 0;
        QTest::newRow("refused by Webshare") << 1;
        QTest::newRow("no answer") << 2;
    }
    void logoutAlwaysEndsAtTheLoginScreen() {
        QFETCH(int, outcome);
        if (outcome == 1)
            m_world.webshare->script(FakeWebshare::kLogout, FakeWebshare::fatal(u"LOGOUT_FATAL_1"_s, u"Bad token"_s));
        if (outcome == 2)
            m_world.service.dropRequests(2);
        WebshareSettingScreenViewModel model(m_world.appState, m_world.appData->webshare);
        QSignalSpy loggedIn(m_world.appState.get(), &AppState::isLoggedInChanged);
        model.logout();
        // In every outcome the service's local login goes, whatever the server said.
        QTRY_VERIFY_WITH_TIMEOUT(!m_world.appData->webshare->isLoggedIn(), 10000);
        // Either the app has moved to the login screen (confirmed) or an error is shown and the
        // move waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(!m_world.appState->isLoggedIn() || !model.errorMessage().isEmpty(), kPatienceMs);
        // Name, password hash and token are all removed from the store.
        for (const auto &value : {webshareStore().username(), webshareStore().passHash(), webshareStore().token()})
            QCOMPARE(value, std::nullopt);
        if (outcome == 0) {
            QVERIFY(model.errorMessage().isEmpty());
        } else {
            // After a failure the app stays logged in until the viewer closes the error;
            // clearError then moves to the login screen.
            QVERIFY(m_world.appState->isLoggedIn());
            model.clearError();
            QVERIFY(!m_world.appState->isLoggedIn());
        }
        // Exactly one isLoggedIn change in every outcome.
        QCOMPARE(loggedIn.count(), 1);
    }

    void logoutWithoutATokenShowsTheError() {
        webshareStore().setToken(std::nullopt);
        // As at a start with no token stored.
        WebshareSettingScreenViewModel model(m_world.appState, std::make_shared<WSKit::WebshareService>());
        model.logout();
        QTRY_COMPARE_WITH_TIMEOUT(model.errorMessage(), u"We miss your login token"_s, kPatienceMs);
        QVERIFY(m_world.appState->isLoggedIn());
        // Without a token no logout request reaches the fake host; the error comes from the app
        // itself.
        QCOMPARE(m_world.service.hits(FakeWebshare::kLogout), 0);
        model.clearError();
        QVERIFY(!m_world.appState->isLoggedIn());
    }

    // A screen that goes before its error is closed still hands over to the login screen.
    void logoutErrorOutlivedByTheLoginScreen() {
        webshareStore().setToken(std::nullopt);
        // Built on the heap so it can be destroyed while its error is still open.
        auto model = std::make_unique<WebshareSettingScreenViewModel>(m_world.appState,
                                                                      std::make_shared<WSKit::WebshareService>());
        model->logout();
        QTRY_VERIFY_WITH_TIMEOUT(!model->errorMessage().isEmpty(), kPatienceMs);
        model.reset();
        // Even with its screen gone, the pending move to the login screen still happens.
        QTRY_VERIFY_WITH_TIMEOUT(!m_world.appState->isLoggedIn(), kPatienceMs);
    }

    // ---- the OpenSubtitles account ----

    void openSubtitlesAccountStartsFromTheKeychain() {
        // Empties the keychain first so the first screen reads no account.
        SettingsWorld::removeOpenSubtitlesItems();
        {
            const OpenSubtitlesSettingScreenViewModel model;
            QSignalSpy read(&model, &OpenSubtitlesSettingScreenViewModel::accountChanged);
            // accountChanged comes even when nothing is stored; waiting for it ensures the empty
            // values checked below are the finished read.
            QVERIFY(read.wait(kPatienceMs));
            QCOMPARE(model.property("username").toString(), QString());
            QVERIFY(!model.isPasswordStored());
            QVERIFY(!model.isTokenStored());
        }
        OpenSubtitlesStoring &os = m_world.openSubtitlesService->storage();
        os.setUsername(kOSName);
        os.setPassword(kOSPassword);
        os.setToken(u"os-token"_s);
        const OpenSubtitlesSettingScreenViewModel model;
        // Read without blocking: the screen shows the account once the keychain answered.
        QCOMPARE(model.property("username").toString(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(model.property("username").toString(), kOSName, kPatienceMs);
        QVERIFY(model.isPasswordStored());
        QVERIFY(model.isTokenStored());
        // No property, read as text, holds the password or the token.
        for (int i = 0; i < model.metaObject()->propertyCount(); ++i) {
            const QString value = model.metaObject()->property(i).read(&model).toString();
            QVERIFY(!value.contains(kOSPassword) && !value.contains(u"os-token"_s));
        }
    }

    void openSubtitlesLoginStoresTheAccount() {
        SettingsWorld::removeOpenSubtitlesItems();
        OpenSubtitlesSettingScreenViewModel model;
        // Expects the login to log this info line, and keeps it out of the test output.
        QTest::ignoreMessage(QtInfoMsg, "Trying to login");
        model.login(kOSName, kOSPassword);
        // The token is the last thing stored on success, so the row waits on it before checking
        // the rest.
        QTRY_VERIFY_WITH_TIMEOUT(model.isTokenStored(), 10000);
        QCOMPARE(model.property("username").toString(), kOSName);
        QVERIFY(model.isPasswordStored());
        QCOMPARE(m_world.openSubtitlesService->storage().username(), kOSName);
        QVERIFY(m_world.openSubtitlesService->storage().token());
    }

    void refusedOpenSubtitlesLoginChangesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << kOSName << u"wrong"_s;
        QTest::newRow("both empty") << QString() << QString();
    }
    void refusedOpenSubtitlesLoginChangesNothing() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        SettingsWorld::removeOpenSubtitlesItems();
        OpenSubtitlesSettingScreenViewModel model;
        QTest::ignoreMessage(QtInfoMsg, "Trying to login");
        model.login(name, password);
        QTRY_VERIFY_WITH_TIMEOUT(!model.errorMessage().isEmpty(), 10000);
        // Said in the viewer's language; the service's answer goes to the log.
        QCOMPARE(model.errorMessage(), u"Wrong user name or password."_s);
        QFile log(Log::shared().file());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The service's own text goes to the log file, while the screen shows the translated
        // message above.
        QVERIFY(log.readAll().contains("OpenSubtitles login failed: You should log in if you want play something."));
        QCOMPARE(model.property("username").toString(), QString());
        QVERIFY(!model.isTokenStored());
        // Empty texts are sent as given, not replaced by stored ones.
        const auto sent = m_world.service.requests(FakeOpenSubtitles::kLogin);
        // One login request, with no retry, is expected.
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
        // "<absent>" is the fallback, so a missing field fails even the empty row: an absent
        // username reads "<absent>", not "".
        QCOMPARE(body.value(u"username"_s).toString(u"<absent>"_s), name);
        QCOMPARE(body.value(u"password"_s).toString(u"<absent>"_s), password);
        // A refused login writes nothing to the keychain.
        for (const QString &account : {u"username"_s, u"password"_s, u"token"_s})
            QCOMPARE(SettingsWorld::openSubtitlesItem(account), std::nullopt);
    }

    void openSubtitlesLogoutRemovesTheAccount() {
        OpenSubtitlesStoring &os = m_world.openSubtitlesService->storage();
        os.setUsername(kOSName);
        os.setPassword(kOSPassword);
        os.setToken(u"os-token"_s);
        OpenSubtitlesSettingScreenViewModel model;
        // The keychain read is asynchronous, so the row waits until the token shows before logging
        // out.
        QTRY_VERIFY_WITH_TIMEOUT(model.isTokenStored(), kPatienceMs);
        model.logout();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isTokenStored(), kPatienceMs);
        QCOMPARE(model.property("username").toString(), QString());
        QVERIFY(!model.isPasswordStored());
        QVERIFY(!model.isTokenStored());
        QVERIFY(model.errorMessage().isEmpty());
        for (const QString &account : {u"username"_s, u"password"_s, u"token"_s})
            QCOMPARE(SettingsWorld::openSubtitlesItem(account), std::nullopt);
        // OpenSubtitles logout leaves the Webshare login alone.
        QVERIFY(m_world.appData->webshare->isLoggedIn());
    }

    // ---- the Trakt account ----

    void traktAccountHoldsNothing() {
        const TraktSettingScreenViewModel model;
        QVERIFY(!model.user());
        QVERIFY(!model.error());
        QCOMPARE(model.property("title").toString(), u"Trakt.tv"_s);
        // A Trakt screen sends no request and holds neither a user nor an error.
        QCOMPARE(m_world.service.requestCount(), 0);
    }

    void traktImagesReadTheirOneKey_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("full"); // empty: the reading fails
        // Only the first row decodes; a missing "full", a non-string "full" or a missing "avatar"
        // each fail the whole decode.
        QTest::newRow("with full") << QByteArray("{\"avatar\":{\"full\":\"https://img/a.png\"}}")
                                   << u"https://img/a.png"_s;
        QTest::newRow("avatar without full") << QByteArray("{\"avatar\":{}}") << QString();
        QTest::newRow("full of another type") << QByteArray("{\"avatar\":{\"full\":3}}") << QString();
        QTest::newRow("no avatar") << QByteArray("{}") << QString();
    }
    void traktImagesReadTheirOneKey() {
        QFETCH(QByteArray, json);
        QFETCH(QString, full);
        const auto images = platform::decodeJson<TraktUser::Images>(json);
        // Decoding succeeds exactly when the row expects a URL.
        QCOMPARE(images.ok(), !full.isEmpty());
        if (images.ok()) {
            QCOMPARE(images.value().avatar.full, full);
            // Encoding the decoded value must give back the same bytes, so no key is added or
            // reordered.
            QCOMPARE(platform::encodeJson(images.value()), json);
        }
        // IDs decode from a lone slug and encode back to the same bytes.
        const auto ids = platform::decodeJson<TraktUser::IDs>("{\"slug\":\"jana-k\"}");
        QVERIFY(ids.ok());
        QCOMPARE(ids.value(), TraktUser::IDs{u"jana-k"_s});
        QCOMPARE(platform::encodeJson(ids.value()), QByteArray("{\"slug\":\"jana-k\"}"));
    }
};

// Builds the application and runs the private slots in declaration order; the moc include is
// needed because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
