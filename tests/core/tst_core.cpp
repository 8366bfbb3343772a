// The app core's logic: the service locator, the app's CommonErrors mapping and alerts, the file
// logger, the formatting helpers and the shared state with its stored preferences.
#include "Tavio_tvOS/core/AlertPresenter.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/CommonErrors.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/core/Formatting.h"
#include "Tavio_tvOS/core/Input.h"
#include "Tavio_tvOS/core/InterfaceConfiguration.h"
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/Log.h"
#include "Tavio_tvOS/core/MobileProvision.h"
#include "Tavio_tvOS/core/NotificationCenter.h"
#include "Tavio_tvOS/core/ViewerMessage.h"
#include "Tavio_tvOS/settings/SettingStore.h"
#include "WSKit/CommonErrors.h"
#include "WSKit/WebshareService.h"
#include "platform/HttpError.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "tests/tools/Patience.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace tavio;
using namespace Qt::StringLiterals;
using tavio::test::kPatienceMs;

// Tests the app core through Qt Test: a type-keyed resolver where the newest registration wins,
// the dependency manager that fills it from the service container, the mapping of failures to the
// app's own errors, viewer texts and alerts, the file logger's writing and pruning, the formatting
// helpers, the profile reader, and the stored preferences with the configuration that writes them
// back. Each private slot is one case, and a slot ending in `_data` supplies rows that the slot of
// the same name fetches. `init` runs before every case and clears the four preference keys, so
// each case starts with no stored values. Several objects are shared across cases:
// Resolver::shared(), UserDefaults::standard(), the localization table and the log folder. `main`
// also serves as a child process: given "--resolve-unregistered", it resolves a type that was
// never added, so a parent case can check that the program stops. The metatype declaration lets
// platform::Error serve as a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(platform::Error)

namespace {
// A plain registrable type whose value tells two added instances apart.
struct Service {
    int value = 0;
};
// Never added in the child process, so resolving it there must stop the program.
struct OtherService {};

// A second Trakt client, to tell the one a manager kept from one the container holds later.
class OtherTrakt final : public TraktManaging {
public:
    void setOAuthClient(const OAuthClient &) override {}
    bool isSignedIn() const override { return false; }
    RefreshState refreshState() const override { return RefreshState::noTokens; }
    // Calls the completion at once with no error and never refreshes.
    void checkToRefresh(RefreshCompletion completion) override { completion(std::nullopt); }
};
} // namespace
// The string is the name the resolver prints when the type is missing; the child-process case
// expects "tst_core.OtherService" in that message.
TAVIO_INJECTABLE(Service, "tst_core.Service")
TAVIO_INJECTABLE(OtherService, "tst_core.OtherService")

namespace {

// Builds a response with the given status and a body of `length` 'x' bytes. Error texts quote
// these two values, e.g. response(500, 2) describes itself as "Status Code: 500, Data Length: 2".
platform::Response response(int status, qsizetype length) {
    platform::Response r;
    r.statusCode = status;
    r.data = QByteArray(length, 'x');
    return r;
}

// Creates an empty file, or truncates an existing one. On failure, QVERIFY returns only from this
// helper, so the calling case carries on.
void touch(const QString &path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Filled by `collect` while it is the installed message handler; cleared before each use.
QStringList g_messages;
void collect(QtMsgType, const QMessageLogContext &, const QString &message) {
    g_messages.append(message);
}

} // namespace

// Qt Test calls the private slots in the order they are declared.
class TestCore : public QObject {
    Q_OBJECT

private slots:
    // ---- Service locator -------------------------------------------------------------------

    void resolvesTheNewestObjectOfItsType() {
        auto first = std::make_shared<Service>(Service{1});
        auto second = std::make_shared<Service>(Service{2});
        // The resolver is process-wide, so Service stays registered for later cases. Each add
        // replaces the object that resolve returns for its type.
        Resolver::shared().add(first);
        QCOMPARE(Resolver::shared().resolve<Service>(), first);
        Resolver::shared().add(second);
        QCOMPARE(Resolver::shared().resolve<Service>(), second);
        // Constructed after the second add, so it points at the second Service (value 2), not the
        // first.
        const Inject<Service> injected;
        QCOMPARE(injected->value, 2);
        QCOMPARE(injected.pointer(), second);
    }

    void missingRegistrationStopsTheProgram() {
        QProcess child;
        // Runs this same binary. `main` handles the flag before creating QCoreApplication, so the
        // child runs no tests.
        child.start(QCoreApplication::applicationFilePath(), {u"--resolve-unregistered"_s});
        QVERIFY(child.waitForFinished(30000));
        // An abort, which gives a crash exit, and an exit with a nonzero code both count as
        // stopping.
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(err.contains(u"tst_core.OtherService has not been added as an injectable object."_s), qPrintable(err));
        // The child prints "resolved" only if resolve returned, so its absence shows the process
        // stopped inside resolve.
        QVERIFY(!QString::fromUtf8(child.readAllStandardOutput()).contains(u"resolved"_s));
    }

    void containerRegistersItsServices() {
        auto trakt = TraktManager::shared();
        auto appData = std::make_shared<AppData>(trakt);
        QCOMPARE(appData->traktManager, trakt);
        // The tab bar manager gets the same Trakt client the container holds, and it starts on the
        // movies tab.
        QCOMPARE(appData->tabBarManager->traktManager(), appData->traktManager);
        QCOMPARE(appData->tabBarManager->selectedItem.wrappedValue(), TabBarItem::movies);
        SettingStore &store = *appData->settingStore;
        InterfaceConfiguration configuration(store);
        SubtitlesConfiguration subtitles;
        auto state =
            std::make_shared<AppState>(ActivityOverlayView::OverlayState::hide(), false, &configuration, &subtitles);
        // Constructing the manager already registers everything; the resolves below pass without
        // any explicit registerDependencies call.
        DependencyManager manager(state, appData);
        QCOMPARE(Resolver::shared().resolve<AppData>(), appData);
        QCOMPARE(Resolver::shared().resolve<AppState>(), state);
        QCOMPARE(Resolver::shared().resolve<WSKit::WebshareService>(), appData->webshare);
        QCOMPARE(Resolver::shared().resolve<MirelKit::Vx2Service>(), appData->vxService);
        QCOMPARE(Resolver::shared().resolve<TabBarManager>(), appData->tabBarManager);
        QCOMPARE(Resolver::shared().resolve<TraktManaging>(), appData->traktManager);
        QCOMPARE(Resolver::shared().resolve<ServiceTavio>(), appData->tavioService);
        QCOMPARE(Resolver::shared().resolve<SpeedTest>(), appData->speed);
        QCOMPARE(Resolver::shared().resolve<OpenSubtitlesService>(), appData->openSubtitles);
        QVERIFY(appData->gitLabService);
        // Two separate OpenSubtitles clients.
        QVERIFY(appData->osService.get() != &appData->openSubtitles->api());

        // The manager keeps the services the container held when it was built and registers those,
        // even once the container holds another Trakt client.
        appData->traktManager = std::make_shared<OtherTrakt>();
        // Registering again after the container's Trakt pointer was replaced still uses the
        // manager's own copy, so the resolver keeps returning the original client.
        manager.registerDependencies();
        QCOMPARE(manager.traktManager, trakt);
        QCOMPARE(Resolver::shared().resolve<TraktManaging>(), trakt);
    }

    void unloadableHistoryIsPrintedOnceAndStartUpGoesOn() {
        QTemporaryDir dir;
        // A plain file named "file". The store's path then goes through it, so the folder can
        // never be created.
        touch(dir.filePath(u"file"_s));
        g_messages.clear();
        // Installed only around the AppData constructor and restored right after, so QTest's own
        // output is not swallowed.
        const QtMessageHandler previous = qInstallMessageHandler(&collect);
        // A folder that is a file: the store cannot be opened.
        const AppData appData(TraktManager::shared(), dir.filePath(u"file/Watched.sqlite"_s));
        qInstallMessageHandler(previous);
        const QStringList failures = g_messages.filter(u"[CORE-DATA] Core Data failed to load: "_s);
        // The failure is printed exactly once, with the fixed prefix, and construction still
        // finishes with its other services in place.
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures.first().startsWith(u"[CORE-DATA] Core Data failed to load: "_s));
        QVERIFY(appData.coreDataService && appData.webshare && appData.settingStore);
    }

    void tabBarManagerTakesOnlyTheEmptyValueNotification() {
        TabBarManager manager(TraktManager::shared());
        int forced = 0;
        auto c = manager.forceTabBarFocusEventSubject.publisher().sink([&](platform::Void) { ++forced; });
        // The force-focus name posted with a value (false) is ignored, and so is an unrelated name
        // with a value.
        NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationCenter::kForceFocusTabbar), false);
        NotificationCenter::defaultCenter().post(u"other"_s, true);
        QCOMPARE(forced, 0);
        // Only a post of this name with no value reaches the subject, once.
        NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationCenter::kForceFocusTabbar));
        QCOMPARE(forced, 1);
    }

    // ---- CommonErrors ----------------------------------------------------------------------

    void mapsTransportFailures_data() {
        QTest::addColumn<platform::HttpError>("failure");
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<QString>("text");
        // Its text must not reach the mapped message. That row expects the response's description
        // ("Status Code: 200, Data Length: 5120") in place of the decoder's text.
        const platform::Error decoder = platform::GenericError{u"key 'x' not found"_s};
        // Only a 401 status becomes the app's not-logged-in error; its text stays English.
        QTest::newRow("401 is not logged in") << platform::HttpError::statusCode(response(401, 3)) << true
                                              << u"You should log in if you want play something."_s;
        QTest::newRow("object mapping carries the response's own description")
            << platform::HttpError::objectMapping(decoder, response(200, 5120)) << true
            << u"Parsing of the received data failed. Please contact the admin. Message: Status Code: 200, "
               u"Data Length: 5120"_s;
        QTest::newRow("parameter encoding carries the encoding error")
            << platform::HttpError::parameterEncoding(platform::GenericError{u"bad value"_s}) << true
            << u"The admin setups wrong parameters for reqeust on server. Please contact the admin. Message: bad "
               u"value"_s;
        QTest::newRow("500 passes unchanged")
            << platform::HttpError::statusCode(response(500, 2)) << false << u"Status Code: 500, Data Length: 2"_s;
        // A 401 attached to a transport failure is not mapped. Only the statusCode case with 401
        // is, so this error keeps its own description.
        QTest::newRow("a transport failure with a 401 response passes unchanged")
            << platform::HttpError::underlying(platform::GenericError{u"connection reset"_s}, response(401, 0)) << false
            << u"connection reset"_s;
    }
    void mapsTransportFailures() {
        QFETCH(platform::HttpError, failure);
        QFETCH(bool, mapped);
        QFETCH(QString, text);
        const platform::Error error = mapCommonError(failure);
        // Exactly one of the two holds: mapped rows become CommonErrors, and the rest stay
        // HttpError unchanged.
        QCOMPARE(error.is<CommonErrors>(), mapped);
        QCOMPARE(error.is<platform::HttpError>(), !mapped);
        QCOMPARE(error.description(), text);
        // At the end of a pipeline.
        std::optional<platform::Error> received;
        // Fail emits the failure at once. The completion runs before sink returns, because
        // `received` is checked right away, and the value handler is never called.
        auto c = catchCommonErrors(platform::Fail<int>(failure))
                     .sink([&](platform::Completion done) { received = done.error; }, [](int) {});
        QVERIFY(received);
        QCOMPARE(received->description(), text);
    }

    void otherErrorsPassUnchanged() {
        const platform::Error own = WSKit::CommonErrors::notLoggedIn();
        // The library's own CommonErrors type is left as is; only HTTP failures are mapped.
        QVERIFY(mapCommonError(own).is<WSKit::CommonErrors>());
        const IdentifiableError wrapped{platform::GenericError{u"Boom"_s}};
        QCOMPARE(wrapped.description(), u"Boom"_s);
        // Two calls to id() on the same object give different values.
        QVERIFY(wrapped.id() != wrapped.id());
    }

    // What the viewer reads: the failures the viewer can act on in the viewer's language, a refused
    // login only on a login screen, everything else as it describes itself.
    void viewerMessages_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<platform::Error>("error");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("onLoginScreen");
        using WSServiceError = WSKit::WSAPIService::WSServiceError;
        // Off a login screen, a refused password shows its raw description. On a login screen, it
        // shows the wrong-credentials text in the current language.
        const platform::Error wrongPassword = WSServiceError::didNotReceivedLoginToken;
        const QString code = wrongPassword.description();
        QTest::newRow("Webshare refused the password")
            << u"cs"_s << wrongPassword << code << u"Nesprávné uživatelské jméno nebo heslo."_s;
        QTest::newRow("Webshare does not know the name")
            << u"en"_s << platform::Error(WSServiceError::didNotreceivedSaltInformation)
            << platform::Error(WSServiceError::didNotreceivedSaltInformation).description()
            << u"Wrong user name or password."_s;
        // The app's not-logged-in error keeps its English text even under "sk"; only the
        // login-screen text is translated.
        QTest::newRow("OpenSubtitles refused the login")
            << u"sk"_s << platform::Error(CommonErrors::notLoggedIn())
            << u"You should log in if you want play something."_s << u"Nesprávne používateľské meno alebo heslo."_s;
        const QString keyring = u"Klíčenka neodpověděla. Uložené přihlášení zůstává; zkuste to za chvíli znovu."_s;
        QTest::newRow("a keyring that did not answer")
            << u"cs"_s << platform::Error(platform::KeychainError{platform::KeychainError::Kind::TimedOut, {}})
            << keyring << keyring;
        // Its window closed, or left unanswered: the keyring stayed locked either way.
        QTest::newRow("a keyring whose window was closed")
            << u"en"_s << platform::Error(platform::KeychainError{platform::KeychainError::Kind::AccessDenied, {}})
            << u"The keyring stayed locked. Your saved login is kept; try again to be asked for the keyring's password."_s
            << u"The keyring stayed locked. Your saved login is kept; try again to be asked for the keyring's password."_s;
        const QString locked = u"Kľúčenka zostala zamknutá. Uložené prihlásenie zostáva; skúste to znova a kľúčenka "
                               u"sa znova opýta na svoje heslo."_s;
        QTest::newRow("a keyring whose window was not answered")
            << u"sk"_s << platform::Error(platform::KeychainError{platform::KeychainError::Kind::Unanswered, {}})
            << locked << locked;
        const QString noKeyring =
            u"Nebeží žiadna kľúčenka (Secret Service), preto nemožno uchovať ani použiť prihlásenie."_s;
        QTest::newRow("no keyring running")
            << u"sk"_s << platform::Error(platform::KeychainError{platform::KeychainError::Kind::NoKeychain, {}})
            << noKeyring << noKeyring;
        // A gateway's error page to a login is the service failing, not a wrong name or password.
        const platform::Error gateway = platform::HttpError::statusCode(response(502, 166));
        // A 502 answer to a login keeps its status description on both screens, rather than
        // becoming a wrong-credentials message.
        QTest::newRow("Webshare answered a gateway's error page")
            << u"cs"_s << gateway << u"Status Code: 502, Data Length: 166"_s << u"Status Code: 502, Data Length: 166"_s;
        const QString expired = u"Your Webshare login is no longer valid. Please log in again."_s;
        QTest::newRow("a login no longer valid")
            << u"en"_s << platform::Error(WSKit::WebshareService::WSError::loginExpired) << expired << expired;
        QTest::newRow("anything else") << u"cs"_s << platform::Error(WSServiceError::missingLoginLink)
                                       << platform::Error(WSServiceError::missingLoginLink).description()
                                       << platform::Error(WSServiceError::missingLoginLink).description();
    }
    void viewerMessages() {
        QFETCH(QString, language);
        QFETCH(platform::Error, error);
        QFETCH(QString, message);
        QFETCH(QString, onLoginScreen);
        // Switches the string table to this row's language, then back to the default afterwards so
        // later cases start without it.
        StringTable::setLocalization(language);
        QCOMPARE(viewerMessage(error), message);
        QCOMPARE(loginFailureMessage(error), onLoginScreen);
        StringTable::setLocalization({});
    }

    void handleCommonErrorShowsOnlyTheAppsOwnErrors() {
        // Only the alert for the app's own error is checked. Its title, message and button stay
        // English under "cs".
        StringTable::setLocalization(u"cs"_s);
        AlertPresenter presenter;
        QSignalSpy spy(&presenter, &AlertPresenter::presented);
        const platform::Error library = WSKit::CommonErrors::notLoggedIn();
        // A library error is handed back to the caller unchanged, and no alert is raised.
        const auto returned = presenter.handleCommonError(library);
        QVERIFY(returned && returned->is<WSKit::CommonErrors>());
        QCOMPARE(spy.count(), 0);
        // The app's own error is consumed, giving nullopt, and raises exactly one alert: title,
        // message, and a single "OK" button.
        QCOMPARE(presenter.handleCommonError(CommonErrors::notLoggedIn()), std::nullopt);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), u"Common Error"_s);
        QCOMPARE(spy.at(0).at(1).toString(), u"You should log in if you want play something."_s);
        QCOMPARE(spy.at(0).at(2).toStringList(), QStringList{u"OK"_s});
        bool ran = false;
        presenter.showOKAlert(u"t"_s, u"m"_s, [&] { ran = true; });
        // Presses button 0. This runs the handler given to showOKAlert and ends the presentation.
        presenter.trigger(0);
        QVERIFY(ran);
        QVERIFY(!presenter.isPresenting());
    }

    // ---- File logger -----------------------------------------------------------------------

    void clearOldLogsByAge_data() {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("kept");
        // The cutoff is one day (86,400 s). A log exactly that old is kept, and anything older is
        // removed.
        QTest::newRow("86,399 s old is kept") << qint64(86399) << true;
        QTest::newRow("exactly at the cutoff is kept") << qint64(86400) << true;
        QTest::newRow("86,401 s old is removed") << qint64(86401) << false;
        QTest::newRow("two days old is removed") << qint64(2 * 86400) << false;
    }
    void clearOldLogsByAge() {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, kept);
        QVERIFY(QDir().mkpath(Log::directory()));
        // The name's date does not count, only when the file was made.
        const QString path = Log::directory() + u"/Tavio_Log_01_02_2003.txt"_s;
        touch(path);
        QFileInfo info(path);
        // Birth time is not available on every file system, so the last-modified time stands in.
        // The fake clock is then set relative to whichever one Log sees.
        const QDateTime created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
        // clearOldLogs reads "now" from this function; the empty function afterwards brings back
        // the real clock.
        Log::setClockForTesting([=] { return created.addSecs(ageSeconds); });
        Log::clearOldLogs();
        Log::setClockForTesting({});
        QCOMPARE(QFile::exists(path), kept);
        QFile::remove(path);
    }

    void clearOldLogsTouchesOnlyItsOwnFiles() {
        const QString folder = Log::directory();
        QVERIFY(QDir().mkpath(folder));
        // Each name differs from a log file's name in one way: an extra prefix, an extra suffix,
        // lower case, or no date. None of them may be deleted.
        const QStringList foreign{u"notes.txt"_s, u"my_Tavio_Log_01_02_2003.txt"_s, u"Tavio_Log_01_02_2003.txt.bak"_s,
                                  u"tavio_log_01_02_2003.txt"_s, u"Tavio_Log_x.txt"_s};
        for (const QString &name : foreign)
            touch(folder + u'/' + name);
        // A directory carrying a log's name must survive too; only files are removed.
        QVERIFY(QDir(folder).mkpath(u"Tavio_Log_02_02_2003.txt"_s)); // a folder with a log's name
        const QString old = folder + u"/Tavio_Log_03_02_2003.txt"_s;
        touch(old);
        // Three days ahead, the file just made is older than the one-day cutoff.
        Log::setClockForTesting([] { return QDateTime::currentDateTime().addDays(3); });
        Log::clearOldLogs();
        Log::setClockForTesting({});
        QVERIFY(!QFile::exists(old));
        for (const QString &name : foreign)
            QVERIFY2(QFile::exists(folder + u'/' + name), qPrintable(name));
        QVERIFY(QFileInfo(folder + u"/Tavio_Log_02_02_2003.txt"_s).isDir());
    }

    void writeAppendsTimedLinesToAPrivateFile() {
        Log::write(u"first line"_s);
        Log::write(u"applicationDidBecomeActive tavioService failure. Reason: offline"_s);
        // Both lines go to one file, named with the log prefix and inside the log folder.
        const QString path = Log::shared().file();
        QVERIFY(path.startsWith(Log::directory() + u"/Tavio_Log_"_s));
        QVERIFY(Log::isLogFileName(QFileInfo(path).fileName()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 2);
        // Each line ends with a space and then the message, so the second-to-last and last lines
        // are the two writes, in order.
        QVERIFY(lines.at(lines.size() - 2).endsWith(u" first line"_s));
        QVERIFY(lines.last().endsWith(u" applicationDidBecomeActive tavioService failure. Reason: offline"_s));
        // The time comes first.
        QVERIFY(QDateTime::fromString(lines.last().section(u' ', 0, 0), Qt::ISODateWithMs).isValid());
        // Group and others cannot read the file, and others can neither list nor enter the folder.
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        QCOMPARE(QFileInfo(Log::directory()).permissions() & (QFileDevice::ExeOther | QFileDevice::ReadOther), 0);
        // In the app's data location, as the app names itself, wherever the home folder is.
        const QString organization = QCoreApplication::organizationName();
        const QString application = QCoreApplication::applicationName();
        // The names are set only to compute the expected location, then restored. The comparison
        // runs after restoring, so Log's folder does not follow the running binary's names.
        QCoreApplication::setOrganizationName(u"Tavio"_s);
        QCoreApplication::setApplicationName(u"tavio"_s);
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCoreApplication::setOrganizationName(organization);
        QCoreApplication::setApplicationName(application);
        QCOMPARE(Log::directory(), appData + u"/logs"_s);
    }

    // ---- Formatting helpers ----------------------------------------------------------------

    void formatedString_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << u"0s"_s;
        // Below 60 the text is seconds only; from 60 it adds minutes, and from 3600 it adds hours
        // with every lower unit, even when zero.
        QTest::newRow("59 uses seconds only") << 59.0 << u"59s"_s;
        QTest::newRow("60 uses minutes and seconds") << 60.0 << u"1m 0s"_s;
        QTest::newRow("3599") << 3599.0 << u"59m 59s"_s;
        QTest::newRow("3600 uses hours too") << 3600.0 << u"1h 0m 0s"_s;
        // 5405 = 3600 + 30·60 + 5, so one hour, 30 minutes and 5 seconds.
        QTest::newRow("5405") << 5405.0 << u"1h 30m 5s"_s;
    }
    void formatedString() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(tavio::formatedString(seconds), text);
    }

    void dateFormats_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        // Week-based years differ from these calendar years.
        QTest::newRow("last day of 2024") << QDate(2024, 12, 30) << u"2024-12-30"_s;
        QTest::newRow("first day of 2021") << QDate(2021, 1, 1) << u"2021-01-01"_s;
        QTest::newRow("ordinary") << QDate(2024, 3, 5) << u"2024-03-05"_s;
    }
    void dateFormats() {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        // In the system zone, so toTime shows the same wall-clock time, zero-padded as "07:05".
        const QDateTime at(date, QTime(7, 5), QTimeZone::systemTimeZone());
        QCOMPARE(toDateString(at), text);
        QCOMPARE(toTime(at), u"07:05"_s);
    }

    void collections() {
        // Keeps the first of each value in its original order: {3, 1, 3, 2, 1} gives {3, 1, 2}.
        QCOMPARE(uniques(QList<int>{3, 1, 3, 2, 1}), (QList<int>{3, 1, 2}));
        const QStringList words{u"apple"_s, u"avocado"_s, u"banana"_s};
        const auto sameLetter = [](const QString &a, const QString &b) { return a.front() == b.front(); };
        // Keeps the first of each run that the predicate calls equal. "avocado" shares a first
        // letter with "apple", so it is dropped.
        QCOMPARE(filterDuplicates(words, sameLetter), (QStringList{u"apple"_s, u"banana"_s}));
        // An empty list gives an empty list, and the predicate, which calls front(), is never
        // reached.
        QCOMPARE(filterDuplicates(QStringList{}, sameLetter), QStringList{});
    }

    void queryParameters() {
        const auto a = tavio::queryParameters(QUrl(u"tavio://open?a=1&b=2&a=3"_s));
        QVERIFY(a);
        // A repeated key keeps its last value: a=1 and then a=3 give a=3.
        QCOMPARE(*a, (QHash<QString, QString>{{u"a"_s, u"3"_s}, {u"b"_s, u"2"_s}}));
        // A key without "=" empties the whole result, dropping even a=1, but still gives a value
        // rather than nullopt.
        QCOMPARE(tavio::queryParameters(QUrl(u"tavio://open?a=1&a"_s)), (QHash<QString, QString>{}));
        // nullopt means the URL has no query at all.
        QCOMPARE(tavio::queryParameters(QUrl(u"tavio://open"_s)), std::nullopt);
        // Values are percent-decoded: %26 becomes "&".
        QCOMPARE(tavio::queryParameters(QUrl(u"tavio://open?q=a%26b"_s))->value(u"q"_s), u"a&b"_s);
        // A three-letter code for a real language; the C locale has none.
        QCOMPARE(iso639_2LanguageCode(QLocale(u"cs_CZ"_s)), u"ces"_s);
        QCOMPARE(iso639_2LanguageCode(QLocale::c()), std::nullopt);
    }

    // ---- Provisioning-profile reader -------------------------------------------------------

    void readsAProfileInItsEnvelope() {
        // TAVIO_TEST_DATA_DIR comes from the build and names the folder holding the test profiles.
        const auto profile = MobileProvision::read(QStringLiteral(TAVIO_TEST_DATA_DIR "/full.mobileprovision"));
        QVERIFY(profile);
        QCOMPARE(profile->name, u"Tavio Ad Hoc – Obývák"_s);
        QCOMPARE(profile->appIDName, u"Tavio Box"_s);
        QCOMPARE(profile->platform, QStringList{u"tvOS"_s});
        // The managed flag is absent from this profile, which is nullopt rather than false.
        QCOMPARE(profile->isXcodeManaged, std::nullopt);
        QCOMPARE(profile->creationDate, QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));
        QCOMPARE(profile->expirationDate.date(), QDate(2025, 3, 5));
        QCOMPARE(profile->entitlements.identifier, u"TAVIO12345"_s);
        QCOMPARE(profile->entitlements.keychainAccessGroups, QStringList{u"TAVIO12345.*"_s});
        QVERIFY(profile->entitlements.getTaskAllow);
        QCOMPARE(profile->entitlements.apsEnvironment, MobileProvision::Entitlements::Environment::production);
    }

    void entitlementsFallBackOneByOne() {
        const auto profile = MobileProvision::read(QStringLiteral(TAVIO_TEST_DATA_DIR "/no-team.mobileprovision"));
        QVERIFY(profile);
        QCOMPARE(profile->isXcodeManaged, false);
        QCOMPARE(profile->entitlements.identifier, QString());
        // Each missing or mistyped entitlement falls back to its own default, leaving the others
        // as read.
        QVERIFY(!profile->entitlements.getTaskAllow); // "yes" is no flag
        QCOMPARE(profile->entitlements.apsEnvironment, MobileProvision::Entitlements::Environment::disabled);
        QVERIFY(profile->entitlements.keychainAccessGroups.isEmpty());
    }

    void unreadableProfilesGiveNone_data() {
        QTest::addColumn<QString>("file");
        // Each of these gives no profile at all, never a partly filled one.
        QTest::newRow("no such file") << u"missing.mobileprovision"_s;
        QTest::newRow("no end of the list") << u"no-plist-end.mobileprovision"_s;
        QTest::newRow("entitlements not a dictionary") << u"entitlements-not-dict.mobileprovision"_s;
        QTest::newRow("managed flag of another type") << u"managed-not-bool.mobileprovision"_s;
    }
    void unreadableProfilesGiveNone() {
        QFETCH(QString, file);
        QCOMPARE(MobileProvision::read(QStringLiteral(TAVIO_TEST_DATA_DIR "/") + file).has_value(), false);
    }

    // ---- Shared state and stored preferences -----------------------------------------------

    void init() {
        // Runs before every case. It removes the four keys the preference cases use from the
        // shared defaults, so each store starts with no stored values.
        auto &defaults = platform::UserDefaults::standard();
        for (const QString &key : {u"layout"_s, u"imageQuality"_s, u"fanartQuality"_s, u"tabBarVariant"_s})
            defaults.remove(key);
    }

    void storeReadsDefaultsAndWritesNothing() {
        auto &defaults = platform::UserDefaults::standard();
        // "Poster" differs from the accepted "poster" in case, and "large" is not an image-quality
        // value. Both fall back to their defaults.
        defaults.setValue(u"layout"_s, u"Poster"_s);
        defaults.setValue(u"imageQuality"_s, u"large"_s);
        const SettingStore store;
        QCOMPARE(store.layout(), ShowListLayout::fanart);
        QCOMPARE(store.imageQuality(), MirelKit::VxImageSize::medium);
        QCOMPARE(store.fanartQuality(), MirelKit::VxImageSize::big);
        QCOMPARE(store.tabBarVariant(), TabBarVariant::native);
        // Reading with fallbacks writes nothing: the refused text stays stored, and the unset keys
        // stay absent.
        QCOMPARE(defaults.string(u"layout"_s), u"Poster"_s);
        QVERIFY(!defaults.contains(u"fanartQuality"_s));
        QVERIFY(!defaults.contains(u"tabBarVariant"_s));
    }

    void configurationStartsFromTheStore() {
        auto &defaults = platform::UserDefaults::standard();
        defaults.setValue(u"layout"_s, u"poster"_s);
        defaults.setValue(u"tabBarVariant"_s, u"custom"_s);
        defaults.setValue(u"fanartQuality"_s, u"small"_s);
        SettingStore store;
        // Reads each value from the store once, at construction.
        const InterfaceConfiguration configuration(store);
        QCOMPARE(configuration.layout(), ShowListLayout::poster);
        QCOMPARE(configuration.tabBarVariant(), TabBarVariant::custom);
        QCOMPARE(configuration.preferedImageQuality(), MirelKit::VxImageSize::medium);
        // The stored "small" shows through the text property unchanged.
        QCOMPARE(configuration.showDetailFanartQualityText(), u"small"_s);
        // A change made behind its back is not seen.
        defaults.setValue(u"layout"_s, u"fanart"_s);
        // It keeps the value read at construction.
        QCOMPARE(configuration.layout(), ShowListLayout::poster);
    }

    void configurationWritesEverySetBack_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("layout") << u"layout"_s << u"layout"_s << u"poster"_s;
        QTest::newRow("image quality") << u"preferedImageQuality"_s << u"imageQuality"_s << u"small"_s;
        QTest::newRow("fanart quality") << u"showDetailFanartQuality"_s << u"fanartQuality"_s << u"medium"_s;
        QTest::newRow("tab bar") << u"tabBarVariant"_s << u"tabBarVariant"_s << u"custom"_s;
        // Setting layout to "fanart", the value it already has, still emits the notify signal and
        // still writes the key.
        QTest::newRow("an equal value is written too") << u"layout"_s << u"layout"_s << u"fanart"_s;
    }
    void configurationWritesEverySetBack() {
        QFETCH(QString, property);
        QFETCH(QString, key);
        QFETCH(QString, value);
        auto &defaults = platform::UserDefaults::standard();
        SettingStore store;
        InterfaceConfiguration configuration(store);
        const QStringList keys{u"layout"_s, u"imageQuality"_s, u"fanartQuality"_s, u"tabBarVariant"_s};
        // Observers hear of the change before the store holds it.
        std::optional<QString> storedWhenTold;
        bool told = false;
        const QMetaProperty meta =
            configuration.metaObject()->property(configuration.metaObject()->indexOfProperty(qPrintable(property)));
        QVERIFY(meta.hasNotifySignal());
        QSignalSpy spy(&configuration, meta.notifySignal());
        connect(&configuration, &InterfaceConfiguration::layoutChanged, this, [&] {
            told = true;
            // Records what is stored at the moment the change is announced; this fires only in the
            // layout rows.
            storedWhenTold = defaults.string(u"layout"_s);
        });
        // setProperty converts the text to the property's type. It returns true when the property
        // exists and the write is accepted.
        QVERIFY(configuration.setProperty(qPrintable(property), value));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(configuration.property(qPrintable(property)).toString(), value);
        QCOMPARE(defaults.string(key), value);
        for (const QString &other : keys)
            QVERIFY(other == key || !defaults.contains(other));
        if (told)
            QCOMPARE(storedWhenTold, std::nullopt);
        // The next configuration starts with it.
        QCOMPARE(InterfaceConfiguration(store).property(qPrintable(property)).toString(), value);
    }

    void configurationRefusesTextsThatAreNoValue() {
        SettingStore store;
        InterfaceConfiguration configuration(store);
        // QTest fails the case if this warning is not printed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Refused the preference value"_s));
        // "Poster" is refused for its case, so the layout keeps its fanart default and nothing is
        // stored.
        configuration.setLayoutText(u"Poster"_s);
        QCOMPARE(configuration.layout(), ShowListLayout::fanart);
        QVERIFY(!platform::UserDefaults::standard().contains(u"layout"_s));
    }

    void appStateAnnouncesChanges() {
        SettingStore store;
        InterfaceConfiguration configuration(store);
        SubtitlesConfiguration subtitles;
        // Starts with the overlay hidden and the user logged in.
        AppState state(ActivityOverlayView::OverlayState::hide(), true, &configuration, &subtitles);
        QVERIFY(state.isLoggedIn());
        QCOMPARE(state.interfaceConfiguration(), &configuration);
        QSignalSpy overlay(&state, &AppState::activityOverlayStateChanged);
        state.setActivityOverlayState(ActivityOverlayView::OverlayState::loading(u"Trying to login.."_s));
        QVERIFY(state.activityOverlayLoading());
        QCOMPARE(state.activityOverlayText(), u"Trying to login.."_s);
        state.setActivityOverlayState(ActivityOverlayView::OverlayState::loading(QString()));
        // Loading with an empty text still counts as loading.
        QVERIFY(state.activityOverlayLoading()); // an empty text still shows the overlay
        state.setActivityOverlayState(ActivityOverlayView::OverlayState::hide());
        // Each of the three sets emits one signal, including the final hide.
        QCOMPARE(overlay.count(), 3);
        QSignalSpy login(&state, &AppState::isLoggedInChanged);
        state.setIsLoggedIn(false);
        QCOMPARE(login.count(), 1);
    }

    void inputEmitsEveryWriteOnALaterTurn() {
        Input<int> input(1);
        QList<int> received;
        auto c = input.projectedValue().sink([&](int v) { received.append(v); });
        // The second write repeats an equal value and is still delivered.
        input.setWrappedValue(2);
        input.setWrappedValue(2);
        QCOMPARE(input.wrappedValue(), 2);
        // The value is readable at once, but nothing has been delivered yet.
        QVERIFY(received.isEmpty()); // delivered on the main loop, not inside the write
        // The subscriber first gets the value current when it subscribed (1), then every write (2,
        // 2). QTRY runs the event loop until this matches or the wait runs out.
        QTRY_COMPARE_WITH_TIMEOUT(received, (QList<int>{1, 2, 2}), kPatienceMs);
        QList<int> late;
        auto d = input.projectedValue().sink([&](int v) { late.append(v); });
        // A later subscriber gets only the current value, not the earlier writes.
        QTRY_COMPARE_WITH_TIMEOUT(late, QList<int>{2}, kPatienceMs);
    }
};

int main(int argc, char *argv[]) {
    if (argc > 1 && qstrcmp(argv[1], "--resolve-unregistered") == 0) {
        // With another type registered, the stop is caused by OtherService alone and not by an
        // empty resolver.
        Resolver::shared().add(std::make_shared<Service>());
        Resolver::shared().resolve<OtherService>();
        // Reached only if resolve returned; the parent checks that this line never appears.
        fputs("resolved\n", stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestCore test;
    // Passes the arguments to QTest, which reads its own options from them.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_core.moc"
