// The application delegate: the launch configuration, the activation tasks in their order with their
// handles dropped when they finish, the update notice with its suppression rule, and the quit's
// last writes to the watch history.
#include "Tavio_tvOS/core/AlertPresenter.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppDelegate.h"
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/Log.h"
#include "Tavio_tvOS/core/QuitSignals.h"
#include "Tavio_tvOS/player/VLCPlayerScreenViewModel.h"
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "Tavio_tvOS/watch_history/WatchedStoreWriter.h"
#include "fanart_client/FanartClient.h"
#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "tests/player/FakeMediaPlayer.h"
#include "tests/tools/Patience.h"
#include "tests/watch_history/WatchedTestSupport.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <future>
#include <optional>

using namespace tavio;
using namespace Qt::StringLiterals;
using tavio::test::kPatienceMs;

namespace {

// The show records of a history file as "id progress time", read as a later run of the app would.
QStringList storedShows(const QString &path) {
    // Each read opens its own named connection, so it cannot clash with any connection the app
    // under test holds open on the same file.
    const QString name = u"stored"_s;
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        // Opened read-only, so reading the rows cannot change the file under test. If the file or
        // the table is missing, open or exec fails and an empty list comes back.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        QSqlQuery q(db);
        if (db.open() && q.exec(u"SELECT id, progress, time FROM WatchedShowData"_s)) {
            // Each row becomes "id progress time" in the file's stored text form, for example
            // "movie 0.5 60".
            while (q.next())
                rows.append(u"%1 %2 %3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()));
        }
    }
    // Called after the inner block has closed, because QSqlDatabase requires that no database or
    // query object for the connection is still alive when it is removed.
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// A Trakt client in a given state that records what it was asked.
class FakeTrakt final : public TraktManaging {
public:
    // The fields set the answers the delegate receives and count what it asked, so each test can
    // set a state before making a delegate and check the calls afterwards.
    bool signedIn = false;
    RefreshState state = RefreshState::noTokens;
    std::optional<platform::Error> refreshFailure;
    // Must point at a live list before isSignedIn or checkToRefresh is called, since both append
    // to it; init sets it to the test's journal.
    QStringList *journal = nullptr;
    int refreshes = 0;
    OAuthClient client;
    // When set, it runs on every sign-in question. The activation test uses it to see whether the
    // old log file still exists at the moment Trakt is first asked.
    std::function<void()> onAsked;

    void setOAuthClient(const OAuthClient &c) override { client = c; }
    bool isSignedIn() const override {
        journal->append(u"trakt signed in?"_s);
        if (onAsked)
            onAsked();
        return signedIn;
    }
    RefreshState refreshState() const override { return state; }
    // Counts and journals the refresh, then completes at once on the same call with
    // refreshFailure, where std::nullopt means the refresh succeeded.
    void checkToRefresh(RefreshCompletion completion) override {
        ++refreshes;
        journal->append(u"trakt refresh"_s);
        completion(refreshFailure);
    }
};

// A publisher that records its subscription and answers when the test says so.
template <class T> struct Pending {
    QStringList *journal = nullptr;
    QString name;
    // Shared, so that the lambda inside every publisher and this Pending reach the same slot; the
    // subscriber stored by the last subscription is the one that answer and fail reach.
    std::shared_ptr<std::optional<platform::Subscriber<T>>> subscriber =
        std::make_shared<std::optional<platform::Subscriber<T>>>();

    // Each subscription journals the name and replaces the stored subscriber, so the journal shows
    // the order in which the delegate started its tasks.
    platform::Publisher<T> publisher() const {
        return platform::Publisher<T>(
            [journal = journal, name = name, subscriber = subscriber](platform::Subscriber<T> s) {
                journal->append(name);
                *subscriber = s;
            });
    }
    // Must be called only after the publisher was subscribed, since it uses the stored subscriber;
    // it sends the value and then finishes the stream.
    void answer(T value) const {
        (*subscriber)->value(std::move(value));
        (*subscriber)->finish();
    }
    // A failure ends the stream on its own, with no separate finish, and it has the same
    // precondition as answer.
    void fail(const QString &text) const { (*subscriber)->fail(platform::GenericError{text}); }
};

// Reads the whole current log file; the result is an empty string when the file cannot be opened.
QString logContent() {
    QFile file(Log::shared().file());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Drives AppDelegate against fakes: a Trakt client and three pending publishers that all write
// into one journal, so both the order of calls and their count can be checked.
class TestAppDelegate : public QObject {
    Q_OBJECT

    std::shared_ptr<AppData> m_appData;
    // Shared across every fake, so the order of calls across different services shows up in one
    // list.
    QStringList m_journal;
    std::shared_ptr<FakeTrakt> m_trakt;
    Pending<bool> m_usage, m_reconnect;
    Pending<ReleaseInfo> m_release;

    // Each service factory captures this and reads the member at call time, so the Pending objects
    // that init sets up for each test are the ones used.
    std::unique_ptr<AppDelegate> makeDelegate() {
        AppDelegate::Services services;
        services.trakt = m_trakt;
        services.usageReport = [this] { return m_usage.publisher(); };
        services.webshareReconnect = [this] { return m_reconnect.publisher(); };
        services.latestRelease = [this] { return m_release.publisher(); };
        return std::make_unique<AppDelegate>(m_appData, services);
    }

private slots:
    // The localization makes the notice texts English, and the Info.plist in the test data
    // supplies the running version (2.3.1, as the suppression rows expect).
    void initTestCase() {
        StringTable::setLocalization(u"en"_s);
        platform::AppInfo::setPathForTesting(QStringLiteral(TAVIO_TEST_DATA_DIR "/Info.plist"));
        m_appData = std::make_shared<AppData>(TraktManager::shared());
    }
    // Runs before every test function and every data row, so the journal, the counters and the
    // stored subscribers never carry over from one to the next.
    void init() {
        m_journal.clear();
        m_trakt = std::make_shared<FakeTrakt>();
        m_trakt->journal = &m_journal;
        m_usage = {&m_journal, u"usage report"_s};
        m_reconnect = {&m_journal, u"webshare reconnect"_s};
        m_release = {&m_journal, u"release check"_s};
    }

    void launchConfigurationTakesTheKeysFromTheSettings() {
        platform::Config::setForTesting(u"secrets/traktClientId"_s, u"a1"_s);
        platform::Config::setForTesting(u"secrets/traktClientSecret"_s, u"b2"_s);
        platform::Config::setForTesting(u"secrets/tmdbApiKey"_s, u"c3"_s);
        platform::Config::setForTesting(u"secrets/fanartApiKey"_s, u"d4"_s);
        auto delegate = makeDelegate();
        QVERIFY(delegate->didFinishLaunching());
        QCOMPARE(m_trakt->client.clientId, u"a1"_s);
        QCOMPARE(m_trakt->client.clientSecret, u"b2"_s);
        // The redirect URI and the staging flag are not taken from the settings; only the id and
        // secret are.
        QCOMPARE(m_trakt->client.redirectURI, u"mireltrakt://auth/trakt"_s);
        QVERIFY(!m_trakt->client.staging);
        QCOMPARE(TMDBClient::shared().apiKey(), u"c3"_s);
        QCOMPARE(FanArtKit::FanartClient::shared().apiKey(), u"d4"_s);
        // After the reset, a second launch applies the defaults again, so the TMDB key is replaced
        // by none rather than kept from the first launch.
        platform::Config::resetForTesting();
        QVERIFY(delegate->didFinishLaunching());
        QCOMPARE(TMDBClient::shared().apiKey(), std::nullopt); // empty by default
    }

    void activationRunsTheTasksInOrder() {
        // An old log file must be gone before anything else starts.
        QVERIFY(QDir().mkpath(Log::directory()));
        // A log file whose name carries an old date, which activation is expected to remove.
        const QString old = Log::directory() + u"/Tavio_Log_01_01_2001.txt"_s;
        QFile(old).open(QIODevice::WriteOnly);
        // The log's clock is moved two days ahead during activation; it is restored before the
        // checks so that later tests run on real time.
        Log::setClockForTesting([] { return QDateTime::currentDateTime().addDays(2); });
        m_trakt->signedIn = true;
        m_trakt->state = TraktManaging::RefreshState::expiredTokens;
        bool oldPresentAtTrakt = true;
        // Captures whether the old file still exists at the first Trakt question, which checks
        // that the cleanup finished before the Trakt step began.
        m_trakt->onAsked = [&] { oldPresentAtTrakt = QFile::exists(old); };
        auto delegate = makeDelegate();
        delegate->applicationDidBecomeActive();
        Log::setClockForTesting({});
        QVERIFY(!oldPresentAtTrakt);
        // The expected order is the Trakt sign-in check, its refresh (signed in, tokens expired),
        // and then the three service tasks.
        QCOMPARE(m_journal, (QStringList{u"trakt signed in?"_s, u"trakt refresh"_s, u"usage report"_s,
                                         u"webshare reconnect"_s, u"release check"_s}));
        // All three tasks are still held, because none of their publishers was answered in this
        // test.
        QCOMPARE(delegate->runningTasks(), std::size_t(3));
    }

    // A refresh is expected only when the client is signed in and its state is refreshTokens or
    // expiredTokens; every other case gives zero refreshes.
    void traktRefreshOnlyWhenDue_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<TraktManaging::RefreshState>("state");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("not signed in") << false << TraktManaging::RefreshState::expiredTokens << 0;
        QTest::newRow("no tokens") << true << TraktManaging::RefreshState::noTokens << 0;
        QTest::newRow("valid tokens") << true << TraktManaging::RefreshState::validTokens << 0;
        QTest::newRow("to be refreshed") << true << TraktManaging::RefreshState::refreshTokens << 1;
        QTest::newRow("expired") << true << TraktManaging::RefreshState::expiredTokens << 1;
    }
    void traktRefreshOnlyWhenDue() {
        QFETCH(bool, signedIn);
        QFETCH(TraktManaging::RefreshState, state);
        QFETCH(int, refreshes);
        m_trakt->signedIn = signedIn;
        m_trakt->state = state;
        // Every refresh fails, so the rows that refresh also check that the failure reason reaches
        // the log.
        m_trakt->refreshFailure = platform::GenericError{u"token revoked"_s};
        auto delegate = makeDelegate();
        delegate->applicationDidBecomeActive();
        QCOMPARE(m_trakt->refreshes, refreshes);
        if (refreshes)
            QVERIFY(logContent().contains(u"Trakt token refresh failed: token revoked"_s));
    }

    // Each of three activations starts three tasks; a failure counts as finishing as much as an
    // answer does, so the count returns to zero before the next activation.
    void finishedTasksDropTheirHandles() {
        auto delegate = makeDelegate();
        AlertPresenter window;
        delegate->setWindow(&window);
        QSignalSpy notices(&window, &AlertPresenter::presented);
        for (int activation = 0; activation < 3; ++activation) {
            delegate->applicationDidBecomeActive();
            QCOMPARE(delegate->runningTasks(), std::size_t(3));
            m_usage.fail(u"offline"_s);
            m_reconnect.answer(true);
            // The release's name, notes and descriptive text; the third field is what the log line
            // prints.
            m_release.answer({u"Version 2.4.0"_s, u"Faster."_s, u"GitLabRelease(name: Version 2.4.0)"_s});
            QTRY_COMPARE_WITH_TIMEOUT(delegate->runningTasks(), std::size_t(0), kPatienceMs);
        }
        QCOMPARE(m_journal.count(u"usage report"_s), 3);
        QCOMPARE(m_journal.count(u"release check"_s), 3);
        QCOMPARE(notices.count(), 3); // nothing remembers that the notice was shown
        const QString log = logContent();
        QVERIFY(log.contains(u"applicationDidBecomeActive tavioService failure. Reason: offline"_s));
        QVERIFY(log.contains(u"Last released: GitLabRelease(name: Version 2.4.0)"_s));
        // A fourth activation whose release check fails must log the failure text.
        delegate->applicationDidBecomeActive();
        m_release.fail(u"no network"_s);
        QVERIFY(logContent().contains(u"applicationDidBecomeActive getReleses failed: no network"_s));
    }

    // The notice is suppressed when the release name contains the running version text. So
    // "Version 2.3.1 (TV)" and "V2.3.1" both contain "2.3.1" and are suppressed, while "2.3" does
    // not contain it and is shown.
    void updateNoticeSuppression_data() {
        QTest::addColumn<QString>("releaseName");
        QTest::addColumn<bool>("shown");
        // The running version is 2.3.1.
        QTest::newRow("same version") << u"2.3.1"_s << false;
        QTest::newRow("name containing the version") << u"Version 2.3.1 (TV)"_s << false;
        QTest::newRow("newer") << u"2.4.0"_s << true;
        QTest::newRow("older version text") << u"2.3"_s << true;
        QTest::newRow("case-sensitive text") << u"V2.3.1"_s << false;
    }
    void updateNoticeSuppression() {
        QFETCH(QString, releaseName);
        QFETCH(bool, shown);
        auto delegate = makeDelegate();
        AlertPresenter window;
        QSignalSpy notices(&window, &AlertPresenter::presented);
        delegate->presentReleaseNotice(releaseName, u"Notes"_s);
        QCOMPARE(notices.count(), 0); // no window yet
        // Only once a window is set does the same call reach the presenter.
        delegate->setWindow(&window);
        delegate->presentReleaseNotice(releaseName, u"Notes"_s);
        QCOMPARE(notices.count(), shown ? 1 : 0);
        if (shown) {
            // The presented arguments are, in order, the title, the message, the button labels and
            // a flag.
            QCOMPARE(notices.at(0).at(0).toString(), u"New version"_s);
            QVERIFY(notices.at(0).at(1).toString().startsWith(u"You are running version 2.3.1. Version "_s +
                                                              releaseName + u" is available.\nNotes"_s));
            QCOMPARE(notices.at(0).at(2).toStringList(), QStringList{u"Continue"_s});
            QVERIFY(notices.at(0).at(3).toBool()); // a notice of the app's own: on the settled main screen
        }
    }

    void noticeMessage_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("makersBuild");
        QTest::addColumn<QString>("ending");
        // Three line breaks in a row collapse to two; an empty description leaves the message
        // ending just after the "available." line; a maker's build adds a line of a space and the
        // folder URL.
        QTest::newRow("three line breaks become two") << u"first\n\n\nsecond"_s << false << u"\nfirst\n\nsecond"_s;
        QTest::newRow("empty description") << QString() << false << u"available.\n"_s;
        QTest::newRow("the maker's build names the folder")
            << u"x"_s << true << u"\nx\n http://files.example/MEDIA/ATV_Mirel/"_s;
    }
    void noticeMessage() {
        QFETCH(QString, description);
        QFETCH(bool, makersBuild);
        QFETCH(QString, ending);
        const QString message = AppDelegate::releaseNoticeMessage(u"2.3.1"_s, u"2.4.0"_s, description, makersBuild,
                                                                  QUrl(u"http://files.example/MEDIA/ATV_Mirel/"_s));
        QVERIFY(message.startsWith(u"You are running version 2.3.1. Version 2.4.0 is available.\n"_s));
        QVERIFY2(message.endsWith(ending), qPrintable(message));
    }

    void downloadLineForTheMakersBuildOnly_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("fileServer");
        QTest::addColumn<QString>("line");
        // The rows vary the provisioning profile, which decides whether this is the maker's build,
        // and the configured file server, which gives the folder's host.
        const QString data = QStringLiteral(TAVIO_TEST_DATA_DIR "/");
        QTest::newRow("maker's team") << data + u"full.mobileprovision"_s << u"http://files.example"_s
                                      << u"\n http://files.example/MEDIA/ATV_Mirel/"_s;
        QTest::newRow("the file server's own port") << data + u"full.mobileprovision"_s << u"http://127.0.0.1:18412"_s
                                                    << u"\n http://127.0.0.1:18412/MEDIA/ATV_Mirel/"_s;
        // An https server on port 8443 still yields a plain http line on the default port, with
        // the port left out; an http server keeps its own port, as 18412 shows.
        QTest::newRow("a secure host's port is not the plain one")
            << data + u"full.mobileprovision"_s << u"https://files.example:8443"_s
            << u"\n http://files.example/MEDIA/ATV_Mirel/"_s;
        QTest::newRow("another team") << data + u"no-team.mobileprovision"_s << u"http://files.example"_s << QString();
        QTest::newRow("no profile") << data + u"missing.mobileprovision"_s << u"http://files.example"_s << QString();
        QTest::newRow("no file server") << data + u"full.mobileprovision"_s << QString() << QString();
    }
    void downloadLineForTheMakersBuildOnly() {
        QFETCH(QString, profile);
        QFETCH(QString, fileServer);
        QFETCH(QString, line);
        // The profile path comes from the environment, so each row points the delegate at a
        // different profile file.
        qputenv("TAVIO_PROVISIONING_PROFILE", profile.toLocal8Bit());
        if (!fileServer.isEmpty())
            platform::Config::setForTesting(u"services/fileserver"_s, fileServer);
        auto delegate = makeDelegate();
        AlertPresenter window;
        delegate->setWindow(&window);
        QSignalSpy notices(&window, &AlertPresenter::presented);
        delegate->presentReleaseNotice(u"2.4.0"_s, u"Notes"_s);
        // The setting and the variable are cleared before the checks, so that a failing check,
        // which returns early, cannot leave them set for the next row.
        platform::Config::resetForTesting();
        qunsetenv("TAVIO_PROVISIONING_PROFILE");
        QCOMPARE(notices.count(), 1);
        const QString message = notices.at(0).at(1).toString();
        QVERIFY2(message.endsWith(u"Notes"_s + line), qPrintable(message));
    }

    // The quit: a Menu stop whose report was posted in the loop's last turn, with the player's view
    // model gone in that same turn, still reaches the history; the history is then closed, so the
    // file alone, copied without its journal, holds it.
    void aQuitWritesTheStopOfTheLoopsLastTurnIntoTheFileAlone() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Watched.sqlite"_s);
        // A history at a fresh temporary path, so that the stored rows are this test's alone.
        const auto appData = std::make_shared<AppData>(m_trakt, path);
        // No services are passed: the test only needs the quit's handling of the history.
        AppDelegate delegate(appData, {});
        auto owned = std::make_unique<playertest::FakeMediaPlayer>();
        // The raw pointer stays usable after ownership moves into the media control, and lets the
        // test drive the player's reports.
        playertest::FakeMediaPlayer *player = owned.get();
        auto viewModel = std::make_unique<VLCPlayerScreenViewModel>(
            std::make_unique<VLCMediaPlayerControl>(QUrl(u"http://127.0.0.1:1/a.mkv"_s), std::move(owned),
                                                    platform::mainScheduler()),
            std::nullopt,
            [appData](float position, double time) {
                // The view model's progress callback writes the show and saves it; the test
                // expects exactly one row, "movie 0.5 60000".
                appData->coreDataService->container().insertShow(u"movie"_s, u"movie"_s, position, time,
                                                                 QDateTime::currentDateTimeUtc());
                appData->coreDataService->save();
            },
            nullptr);
        player->reportPlayingAt(0.5f, 120000);

        QEventLoop loop;
        // A zero-delay timer runs the stop, the view model's destruction and the loop's quit in
        // one turn, so the stop's report is still queued when the loop ends.
        QTimer::singleShot(0, &loop, [&] {
            player->reportState(VLCMediaPlayer::State::stopped); // Menu
            viewModel.reset();                                   // the screen goes
            loop.quit();                                         // and the quit comes, all in one turn
        });
        loop.exec();
        QVERIFY(!viewModel);
        // Returns true here because the history's file was closed within the quit.
        QVERIFY(delegate.applicationWillTerminate());

        // No write-ahead journal may remain, so copying the main file alone must carry the saved
        // row.
        QVERIFY(!QFile::exists(path + u"-wal"_s));
        QTemporaryDir elsewhere;
        const QString copy = elsewhere.filePath(u"Watched.sqlite"_s);
        QVERIFY(QFile::copy(path, copy));
        QCOMPARE(storedShows(copy), QStringList{u"movie 0.5 60000"_s});
    }

    // The quit says a save was lost, and ends with that, exactly when one is not in the file: another
    // program's write lock held through the whole quit (the save is tried again until the quit's
    // bound, and the quit still ends by it), or a kept save that a try at the quit gives up for good
    // (the same title recorded by another program while the save waited). A quit whose saves are all
    // committed loses none, even when the file's close (the journal taken into it) runs out of time.
    void aQuitSaysASaveWasLostExactlyWhenOneIs_data() {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<bool>("closed");
        // An empty value means the file holds no show rows at all.
        QTest::addColumn<QString>("stored"); // what the file holds afterwards, as "id progress time"
        QTest::newRow("every save written") << QString() << false << true << u"movie 0.5 60"_s;
        QTest::newRow("a lock held through the quit") << u"locked"_s << true << true << QString();
        QTest::newRow("given up at the quit") << u"same title"_s << true << true << u"movie 0.25 7"_s;
        QTest::newRow("the close out of time") << u"close stalls"_s << false << false << u"movie 0.5 60"_s;
    }
    void aQuitSaysASaveWasLostExactlyWhenOneIs() {
        QFETCH(QString, trouble);
        QFETCH(bool, lost);
        QFETCH(bool, closed);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Watched.sqlite"_s);
        auto appData = std::make_shared<AppData>(m_trakt, path);
        auto delegate = std::make_unique<AppDelegate>(appData, AppDelegate::Services{});
        WatchedStore &history = appData->coreDataService->container();
        std::optional<testing_history::RawFile> other;
        if (trouble == u"locked"_s || trouble == u"same title"_s) {
            other.emplace(path);
            // A second connection holds an exclusive lock, so the app's save fails with "locked"
            // and is kept for a later try.
            QVERIFY(other->exec(u"BEGIN EXCLUSIVE"_s));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[CORE-DATA\\] Save failed: .*locked"_s));
        }
        history.insertShow(u"movie"_s, u"movie"_s, 0.5f, 60, QDateTime::currentDateTimeUtc());
        appData->coreDataService->save();
        if (trouble == u"same title"_s) {
            // The save is kept behind the lock; the other program records the title and lets go.
            QTRY_VERIFY_WITH_TIMEOUT(history.hasChanges(), 30000);
            // The other program records the same id, so when the kept save is tried again it
            // breaks the UNIQUE rule and is given up; the file keeps the other program's row,
            // "movie 0.25 7".
            QVERIFY(other->exec(u"INSERT INTO WatchedShowData (pk, id, lastUpdated, time, progress, type) "
                                "VALUES (1000, 'movie', 0, 7, 0.25, 'movie')"_s));
            QVERIFY(other->exec(u"COMMIT"_s));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[CORE-DATA\\] A save that can never be "
                                                                  "written is given up: .*UNIQUE"_s));
        }
        // The save must already be written, with std::nullopt reported, before the close is made
        // to stall, so in that row it sits in the journal.
        if (trouble == u"close stalls"_s)
            QCOMPARE(history.waitForWrites(), std::nullopt);
        // A disk that stalls as the file closes, until the test is done with the quit.
        std::promise<void> diskAnswers;
        // On every exit, including a failed check, this releases the stalled close and clears the
        // hook, so the writer's thread is not left waiting on the promise.
        const auto answer = qScopeGuard([&] {
            if (trouble == u"close stalls"_s)
                diskAnswers.set_value();
            WatchedStoreWriter::setBeforeCloseForTesting({});
        });
        if (trouble == u"close stalls"_s)
            WatchedStoreWriter::setBeforeCloseForTesting([stall = diskAnswers.get_future().share()] { stall.wait(); });

        if (lost)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(u"^\\[CORE-DATA\\] Quitting with a save not written: "_s));
        else if (!closed)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(u"^\\[CORE-DATA\\] Quitting before the watch history's file is "
                                                    "closed; every save is in its journal"_s));
        // Starts as the opposite of the expected value, so the comparison shows the quit itself
        // set it.
        bool saveLost = !lost;
        QCOMPARE(
            delegate->applicationWillTerminate(QDeadlineTimer(trouble == u"close stalls"_s ? 1000 : 3000), &saveLost),
            closed);
        QCOMPARE(saveLost, lost);
        // A lost save turns exit code 0 into status 1; with nothing lost the status stays 0.
        QCOMPARE(QuitSignals::exitStatus(0, saveLost), lost ? 1 : 0);
        if (trouble == u"locked"_s)
            QVERIFY(other->exec(u"ROLLBACK"_s));
        // What the next start reads, the journal included.
        QCOMPARE(storedShows(path), stored.isEmpty() ? QStringList() : QStringList{stored});
    }

    void openUrlIsLoggedWithoutItsQueryAndRefused() {
        auto delegate = makeDelegate();
        QVERIFY(!delegate->openUrl(QUrl(u"tavio://show/42?token=SECRET"_s)));
        const QString log = logContent();
        QVERIFY(log.contains(u"Will open URL from Top Shelf. URL: tavio://show/42"_s));
        QVERIFY(!log.contains(u"SECRET"_s));
    }
};

// A core application with no GUI, so these tests need no display.
QTEST_GUILESS_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
