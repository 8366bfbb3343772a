// The browse subsystem's logic over real HTTP to the fake catalogue: the tab manager, the home rows'
// paging, the walls' merge and paging, the throttled search on virtual time, the cast wall and the
// models of both tab shells.
#include "Tavio_tvOS/browse/CastShowsViewModel.h"
#include "Tavio_tvOS/browse/HomeRowsPreload.h"
#include "Tavio_tvOS/browse/SearchScreenViewModel.h"
#include "Tavio_tvOS/browse/ShowListViewModel.h"
#include "Tavio_tvOS/browse/ShowWallAllViewModel.h"
#include "Tavio_tvOS/browse/TabBarManager.h"
#include "Tavio_tvOS/browse/TabBarScreenViewModel.h"
#include "Tavio_tvOS/browse/TabBarViewController.h"
#include "Tavio_tvOS/browse/TabBarViewModel.h"
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/NotificationCenter.h"
#include "Tavio_tvOS/watch_history/WatchedQuery.h"
#include "platform/Config.h"
#include "platform/HttpProvider.h"
#include "platform/Json.h"
#include "platform/testing/Recorder.h"
#include "tests/fakes/ServerThread.h"
#include "tests/tools/Patience.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "BrowseFixture.h"

using namespace tavio;
using namespace browse_test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using tavio::test::kPatienceMs;

// Registers the fault kind with Qt's type system, so the data table of
// rowsWithoutTitlesAskAgainWhenThePageAppears can hold it as a column and QFETCH can read it back.
Q_DECLARE_METATYPE(fakes::Fault)

namespace {

// The lines the browse screens print (category "tavio.browse") while it lives.
class BrowseLines {
public:
    // Installs handle as the process-wide message handler and keeps the one it replaced, so lines
    // of other categories still reach it. The single static pointer means the lines go to the most
    // recently made instance.
    BrowseLines() : m_previous(qInstallMessageHandler(&BrowseLines::handle)) { s_current = this; }
    // The old handler goes back before the pointer is cleared, so no message can reach handle
    // after s_current is null.
    ~BrowseLines() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // Messages in order of arrival, text only. The wall and search tests compare whole lists, so
    // each printed line counts, spelled exactly as printed.
    QStringList lines;

private:
    // Matches the category by name; a message without a category, or with any other one, goes to
    // the handler that was installed before this instance.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (context.category && qstrcmp(context.category, "tavio.browse") == 0)
            s_current->lines.append(message);
        else
            s_current->m_previous(type, context, message);
    }
    // One slot for the whole program, filled by the constructor and read by the static handler,
    // which has no other way to reach the instance.
    inline static BrowseLines *s_current = nullptr;
    QtMessageHandler m_previous;
};

// Builds a title through the same JSON record and decoding the catalogue's answers take, so the
// merge test works on titles shaped as the real ones are.
MirelKit::VxShow show(const QString &id, const QString &title) {
    const QByteArray json = QJsonDocument(titleRecord(id, title)).toJson(QJsonDocument::Compact);
    return MirelKit::VxShow(platform::decodeJsonOrThrow<MirelKit::VxMedia>(json));
}

// Keeps the order of the list, so comparisons check order as well as membership.
QStringList idsOf(const QList<MirelKit::VxShow> &shows) {
    QStringList ids;
    for (const auto &s : shows)
        ids.append(s.id());
    return ids;
}

// Answers a category listing from a table of page sizes (by page number, the last one repeating);
// titles are "<sort>-<page>-<i>".
fakes::Handler pagesOfSizes(QList<int> sizes, int delayMs = 0) {
    // The sizes and delay are captured by value, so the handler stays valid after the caller's
    // list is gone. It is called once for each request the route receives.
    return [sizes, delayMs](const fakes::RecordedRequest &request) {
        const int page = queryValue(request, u"page"_s).toInt();
        // Page 1 takes sizes[0], page 2 sizes[1], and any page past the end takes the last size:
        // with {20, 10}, pages 1, 2 and 3 answer 20, 10 and 10 titles.
        const int n = sizes.at(std::min<qsizetype>(page - 1, sizes.size() - 1));
        // With sort "popularity" and page 1 the prefix is "popularity-1-", so a page of 20 ends
        // with "popularity-1-19", and its 11th title from the end is "popularity-1-9".
        const QString prefix = queryValue(request, u"sort"_s) + u'-' + QString::number(page) + u'-';
        return fakes::Reply::withBody(pageOf(prefix, n)).delayed(delayMs);
    };
}

// The search listing: 12 (or `size`) titles "<text>-<page>-<i>" a page.
fakes::Handler searchPages(int size = 12, int delayMs = 0) {
    return [size, delayMs](const fakes::RecordedRequest &request) {
        // The page is copied from the query as sent, so "peli" on page 1 gives ids "peli-1-0" up
        // to "peli-1-11".
        const QString prefix = queryValue(request, u"value"_s) + u'-' + queryValue(request, u"page"_s) + u'-';
        return fakes::Reply::withBody(pageOf(prefix, size)).delayed(delayMs);
    };
}

// A search model that notes every fetch it is asked for, with the virtual time of the call.
class NotingSearch : public SearchScreenViewModel {
public:
    // Keeps a reference to the scheduler it was given, so the scheduler has to outlive the model.
    // The tests make both in the same scope, the scheduler first.
    explicit NotingSearch(platform::VirtualTimeScheduler &time) : SearchScreenViewModel(time), m_time(time) {}
    // One noted fetch: the text and page the base class was asked for, and the scheduler's time at
    // that moment.
    struct Call {
        QString text;
        int page;
        qint64 at;
    };
    QList<Call> calls;
    // The call is noted before the base class runs, so a fetch the base turns away without a
    // request is still counted. The initial empty text shows up this way.
    void fetch(const QString &text, int page) override {
        // Time is read from the virtual scheduler, not the clock. The search test expects a gap of
        // 1000 between two calls sent a second of virtual milliseconds apart.
        calls.append({text, page, qint64(m_time.now().count())});
        SearchScreenViewModel::fetch(text, page);
    }

private:
    platform::VirtualTimeScheduler &m_time;
};

} // namespace

// A single BrowseEnv serves every slot: it is started once in initTestCase and reset before each
// test by init.
class TestBrowse : public QObject {
    Q_OBJECT

private:
    BrowseEnv env;

    // Every answer the catalogue has sent so far has reached the main thread: a lookup asked after they
    // went out, through the same client and onto the main thread, comes back after them.
    bool answersDelivered() {
        // Waits until the server has answered every request counted so far. It then sends one more
        // lookup through the same media service and takes it on the main thread. Its arrival means
        // the earlier answers were handed on before it. Either wait gives up after 20 s and makes
        // this return false. The extra lookup is itself a recorded "ids" request.
        if (!env.service.waitForAnswers(env.service.requestCount(), 20000))
            return false;
        // The lookup asks for two made-up movie ids, page 1. Only the moment it comes back matters
        // here, not its titles.
        platform::testing::Recorder<QList<MirelKit::VxShow>> later(
            env.appData->vxService->getMedia({u"c"_s, u"d"_s}, MirelKit::VxFilterType::movie, 1, std::nullopt)
                .receiveOn(platform::mainScheduler()));
        return later.wait(20000);
    }

private slots:
    // English strings have to be set before anything is built, because wall titles such as
    // "Trending" and "Cast shows" are compared as text.
    void initTestCase() {
        StringTable::setLocalization(u"en"_s);
        QVERIFY(env.start());
    }
    // Each test starts with a fresh container and state, an empty SQLite history file of its own,
    // no recorded requests and Trakt signed out.
    void init() { env.reset(); }
    // Puts back the platform values that start() overrode for testing.
    void cleanupTestCase() { BrowseEnv::finish(); }

    // ---- Tab manager ------------------------------------------------------------------------

    void visibleTabsAndPagePositionsFollowTheTraktSignIn_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QList<TabBarItem>>("visible");
        // Indexed by each item's raw value, so the order is search, movies, tvShows, concerts,
        // trakt, settings.
        QTest::addColumn<QList<int>>("indices"); // search .. settings
        // Signed out, trakt has no position (-1) and settings moves from 5 to 4. Settings has a
        // position in both rows, yet it is never among the visible items.
        QTest::newRow("signed out") << false
                                    << QList<TabBarItem>{TabBarItem::search, TabBarItem::movies, TabBarItem::tvShows,
                                                         TabBarItem::concerts}
                                    << QList<int>{0, 1, 2, 3, -1, 4};
        QTest::newRow("signed in") << true
                                   << QList<TabBarItem>{TabBarItem::search, TabBarItem::movies, TabBarItem::tvShows,
                                                        TabBarItem::concerts, TabBarItem::trakt}
                                   << QList<int>{0, 1, 2, 3, 4, 5};
    }
    // The manager is built before the sign-in flag is set. Passing both rows therefore shows the
    // flag is read at each call, not captured at construction.
    void visibleTabsAndPagePositionsFollowTheTraktSignIn() {
        QFETCH(bool, signedIn);
        QFETCH(QList<TabBarItem>, visible);
        QFETCH(QList<int>, indices);
        TabBarManager manager(env.trakt);
        env.trakt->signedIn = signedIn; // asked afresh at every read
        QCOMPARE(manager.visibleItems(), visible);
        // Every item is checked, settings and the hidden trakt included, against its raw-value
        // slot in the indices column.
        for (TabBarItem item : TabBarItems::allCases())
            QCOMPARE(manager.index(item), indices.at(TabBarItems::rawValue(item)));
    }

    // Selection changes are published on a later turn of the main loop. A pop-to-root event, with
    // animated true, is sent at once each time the tab already selected is selected again.
    void selectingTheSelectedTabReturnsToItsRoot() {
        TabBarManager manager(env.trakt);
        QList<TabBarItem> selections;
        QList<bool> pops;
        // The sinks are kept in locals so they keep receiving for the whole test.
        auto a = manager.selectedItemPublisher().sink([&](TabBarItem item) { selections.append(item); });
        auto b = manager.popToRootEvents().sink([&](bool animated) { pops.append(animated); });
        QVERIFY(selections.isEmpty()); // the current value comes on a later turn of the main loop
        QTRY_COMPARE_WITH_TIMEOUT(selections, QList<TabBarItem>{TabBarItem::movies}, kPatienceMs);

        // Movies is already the current tab, so both calls count as reselection: two pops and no
        // new published selection.
        manager.select(TabBarItem::movies);
        manager.select(TabBarItem::movies);
        QCOMPARE(pops, (QList<bool>{true, true}));
        QCOMPARE(manager.currentSelectedItem(), TabBarItem::movies);

        // A real change updates the current item at once, but reaches subscribers only after the
        // loop turns.
        manager.select(TabBarItem::search);
        QCOMPARE(manager.currentSelectedItem(), TabBarItem::search);
        QCOMPARE(selections.size(), 1); // never inside select()
        QTRY_COMPARE_WITH_TIMEOUT(selections, (QList<TabBarItem>{TabBarItem::movies, TabBarItem::search}), kPatienceMs);
        QCOMPARE(pops.size(), 2);
        // Reselecting search pops again. After a turn of the loop no selection is published a
        // second time: only changes are published, not every select().
        manager.select(TabBarItem::search);
        QCOMPARE(pops.size(), 3);
        QCoreApplication::processEvents();
        QCOMPARE(selections.size(), 2);
    }

    // The row starts on movies and follows the manager's selection. A forced focus request is
    // answered at once with the manager's current item, before the row's own value has caught up.
    void forceFocusRequestReachesTheRowWithTheSelectedTab() {
        TabBarViewModel row(env.appData->tabBarManager, TabBarItem::movies);
        QSignalSpy focus(&row, &TabBarViewModel::focusRequested);
        env.appData->tabBarManager->select(TabBarItem::concerts);
        // Posting false as the object is dropped; only the form with no object asks for focus.
        NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationCenter::kForceFocusTabbar), false);
        QCOMPARE(focus.size(), 0); // no object: dropped
        NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationCenter::kForceFocusTabbar));
        QCOMPARE(focus.size(), 1); // at once, with the manager's current selection
        QCOMPARE(focus.at(0).at(0).toInt(), TabBarItems::rawValue(TabBarItem::concerts));
        QCOMPARE(row.selectedItem(), TabBarItems::rawValue(TabBarItem::movies));
        QTRY_COMPARE_WITH_TIMEOUT(row.selectedItem(), TabBarItems::rawValue(TabBarItem::concerts), kPatienceMs);
        // Signed out, the row lists the raw values of search, movies, tvShows and concerts;
        // settings is not among them.
        QCOMPARE(row.items(), (QVariantList{0, 1, 2, 3}));
        // Selecting in the row writes through to the manager at once.
        row.select(TabBarItems::rawValue(TabBarItem::search));
        QCOMPARE(env.appData->tabBarManager->currentSelectedItem(), TabBarItem::search);
    }

    // ---- Tab page controller and tab screen --------------------------------------------------

    void pageControllerBuildsOnePagePerTabAndFollowsTheManager_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QVariantList>("tabs");
        // Raw values of the pages built: signed out there is no 4 (trakt), and settings (5) is
        // always the last page.
        QTest::newRow("signed out") << false << QVariantList{0, 1, 2, 3, 5};
        QTest::newRow("signed in") << true << QVariantList{0, 1, 2, 3, 4, 5};
    }
    // The sign-in is set before the controller exists, so the pages are built for that state.
    // Later changes do not rebuild them, as the next test shows.
    void pageControllerBuildsOnePagePerTabAndFollowsTheManager() {
        QFETCH(bool, signedIn);
        QFETCH(QVariantList, tabs);
        env.trakt->signedIn = signedIn;
        TabBarScreenViewModel screen;
        QObject owner;
        TabBarViewController *controller = screen.makeTabBarViewController(&owner);
        // Pages are built only by viewDidLoad. Before it the controller has none.
        QCOMPARE(controller->pageCount(), 0); // nothing before the view loads
        controller->viewDidLoad();
        QCOMPARE(controller->pageTabs(), tabs);
        // Page 0 is the search screen. Pages 1 to 3 are home-row models, page 2's of TV shows.
        // Page 4 is trakt's titled placeholder only when signed in.
        QCOMPARE(controller->page(0)->source(), RouteFactory::page(u"SearchScreenView"_s));
        QVERIFY(qobject_cast<SearchScreenViewModel *>(controller->page(0)->viewModel()));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(qobject_cast<ShowListViewModel *>(controller->page(i)->viewModel()));
        QCOMPARE(qobject_cast<ShowListViewModel *>(controller->page(2)->viewModel())->type(),
                 MirelKit::VxFilterType::tvshow);
        if (signedIn) {
            QCOMPARE(controller->page(4)->source(), RouteFactory::page(u"TabTitlePage"_s));
            QCOMPARE(controller->page(4)->properties().value(u"title"_s).toString(), u"Trakt"_s);
            // The placeholder page has no navigation stack, unlike the home-row pages.
            QVERIFY(!controller->hasNavigation(4));
        }
        QVERIFY(controller->hasNavigation(1));

        // The controller starts on page 0 and moves to movies' page only once the manager's
        // selection has been published.
        QCOMPARE(controller->selectedIndex(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(controller->selectedIndex(), 1, kPatienceMs); // movies, shortly after loading
        QSignalSpy pops(controller, &TabBarViewController::popToRoot);
        env.appData->tabBarManager->select(TabBarItem::concerts);
        QTRY_COMPARE_WITH_TIMEOUT(controller->selectedIndex(), 3, kPatienceMs);
        // Selecting concerts a second time reaches the controller as a pop-to-root signal,
        // carrying the animated flag.
        env.appData->tabBarManager->select(TabBarItem::concerts);
        QTRY_COMPARE_WITH_TIMEOUT(pops.size(), 1, kPatienceMs);
        QCOMPARE(pops.at(0).at(0).toBool(), true);
        env.appData->tabBarManager->select(TabBarItem::settings);
        // Settings maps to the last page: index 4 signed out, 5 signed in.
        QTRY_COMPARE_WITH_TIMEOUT(controller->selectedIndex(), int(tabs.size() - 1), kPatienceMs);
    }

    // Pages are built signed out, so there are five pages and trakt has none. Signing in
    // afterwards changes the manager's positions but not the controller's pages.
    void aTabWithoutABuiltPageKeepsTheShownPage() {
        TabBarScreenViewModel screen;
        QObject owner;
        TabBarViewController *controller = screen.makeTabBarViewController(&owner);
        controller->viewDidLoad();
        QTRY_COMPARE_WITH_TIMEOUT(controller->selectedIndex(), 1, kPatienceMs);
        env.trakt->signedIn = true; // after the pages were built: trakt has none, settings stays at 4
        auto &manager = *env.appData->tabBarManager;
        // Trakt has no built page, so this selection must leave page 0 or 1 shown; only settings,
        // which follows, moves the controller, to page 4.
        manager.select(TabBarItem::trakt);
        manager.select(TabBarItem::settings);
        QTRY_COMPARE_WITH_TIMEOUT(controller->selectedIndex(), 4, kPatienceMs);
        manager.select(TabBarItem::trakt);
        manager.select(TabBarItem::search);
        QTRY_COMPARE_WITH_TIMEOUT(controller->selectedIndex(), 0, kPatienceMs);
        // Two turns of the loop give the published selection time to arrive. The page shown stays
        // 0 and no page is added.
        manager.select(TabBarItem::trakt);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(controller->selectedIndex(), 0);
        QCOMPARE(controller->pageCount(), 5);
    }

    // The native shell keeps a selection of its own, starting on movies, and caches one screen per
    // tab from the first time it is asked for.
    void nativeShellHasItsOwnSelectionAndOnePagePerTab() {
        TabBarScreenViewModel screen;
        QCOMPARE(screen.selectedTab(), TabBarItems::rawValue(TabBarItem::movies));
        QCOMPARE(screen.nativeTabs(), (QVariantList{0, 1, 2, 3, 5}));
        RoutedScreen *movies = screen.tabContent(1);
        QCOMPARE(screen.tabContent(1), movies); // the model of its first evaluation is kept
        QVERIFY(screen.tabContent(2) != movies);
        QCOMPARE(screen.tabContent(5)->routeName(), u"settings"_s);
        // Choosing a tab in the native shell does not reach the manager while that shell is in
        // use.
        screen.setSelectedTab(3);
        QCOMPARE(env.appData->tabBarManager->currentSelectedItem(), TabBarItem::movies); // untouched

        // Signed in from here on, so the native list grows to include trakt once the shell is
        // switched and the list is read again.
        env.trakt->signedIn = true;
        QSignalSpy tabs(&screen, &TabBarScreenViewModel::nativeTabsChanged);
        QList<bool> pops;
        auto c = env.appData->tabBarManager->popToRootEvents().sink([&](bool animated) { pops.append(animated); });
        // A switch of the shell keeps the tab shown, both ways.
        env.appState->interfaceConfiguration()->setTabBarVariant(TabBarVariant::custom);
        QCOMPARE(env.appData->tabBarManager->currentSelectedItem(), TabBarItem::concerts);
        QCOMPARE(tabs.size(), 1);
        QCOMPARE(screen.nativeTabs(), (QVariantList{0, 1, 2, 3, 4, 5}));
        env.appData->tabBarManager->select(TabBarItem::search);
        // Switching back takes the manager's selection, search, into the native shell. Neither
        // switch counts as reselecting a tab, so no pop is sent.
        env.appState->interfaceConfiguration()->setTabBarVariant(TabBarVariant::native);
        QCOMPARE(screen.selectedTab(), TabBarItems::rawValue(TabBarItem::search));
        env.appState->interfaceConfiguration()->setTabBarVariant(TabBarVariant::custom);
        QCOMPARE(env.appData->tabBarManager->currentSelectedItem(), TabBarItem::search);
        QVERIFY(pops.isEmpty()); // the same tab is not chosen again
    }

    // ---- Home rows ----------------------------------------------------------------------------

    void newRowsAreEmptyAndAskForNothing() {
        // A new model has seven sections in a fixed order, all empty, with no threshold and no
        // page counter. The watched row is filled from the history, so fetchPage on it sends
        // nothing.
        ShowListViewModel model(u"Movies"_s, env.appState, MirelKit::VxFilterType::movie);
        QCOMPARE(model.sections(),
                 (QList<MenuItem>{MenuItem::watched, MenuItem::trending, MenuItem::popular, MenuItem::mostWatched,
                                  MenuItem::news, MenuItem::lastAdded, MenuItem::dubbed}));
        for (MenuItem section : model.sections())
            QVERIFY(model.shows(section).isEmpty());
        QVERIFY(model.trasholdShowsIds().isEmpty() && model.fetchedPages().isEmpty());
        model.fetchPage(MenuItem::watched);
        QCoreApplication::processEvents();
        QCOMPARE(env.service.requestCount(), 0);
    }

    // Pages arrive one after the other; each raises the counter, a page of more than 10 moves the
    // threshold to its 11th title from the end.
    void thresholdAndCounterPerPageSize_data() {
        // The threshold is the 11th title from the end of the page just added, and only a page of
        // more than 10 moves it. 20 titles give index 9 and 11 give index 0. After 20 then 11,
        // page 2's first title is the threshold and the row holds 31.
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<int>("rowSize");
        QTest::newRow("20") << QList<int>{20} << u"popularity-1-9"_s << 20;
        QTest::newRow("11") << QList<int>{11} << u"popularity-1-0"_s << 11;
        QTest::newRow("10") << QList<int>{10} << QString() << 10;
        QTest::newRow("0") << QList<int>{0} << QString() << 0;
        QTest::newRow("20 then 10 keeps the threshold") << QList<int>{20, 10} << u"popularity-1-9"_s << 30;
        // An empty second page changes neither the row nor the threshold.
        QTest::newRow("11 then 0 keeps row and threshold") << QList<int>{11, 0} << u"popularity-1-0"_s << 11;
        QTest::newRow("20 then 11") << QList<int>{20, 11} << u"popularity-2-0"_s << 31;
    }
    // Each page is asked for only after the one before has arrived. The counter holds the next
    // page to fetch, so it reads page + 1 once page has come.
    void thresholdAndCounterPerPageSize() {
        QFETCH(QList<int>, sizes);
        QFETCH(QString, threshold);
        QFETCH(int, rowSize);
        env.script("all", pagesOfSizes(sizes));
        ShowListViewModel model(u"Movies"_s, env.appState, MirelKit::VxFilterType::movie);
        for (int page = 1; page <= sizes.size(); ++page) {
            model.fetchPage(MenuItem::popular);
            QTRY_COMPARE_WITH_TIMEOUT(model.fetchedPages().value(MenuItem::popular), page + 1, kPatienceMs);
        }
        QCOMPARE(model.trasholdShowsIds().value(MenuItem::popular), threshold);
        QCOMPARE(model.shows(MenuItem::popular).size(), rowSize);
        // The row's list model holds as many entries as the model's titles for that section.
        QCOMPARE(model.rowModel(MenuItems::rawValue(MenuItem::popular))->count(), rowSize);
        const auto requests = env.filterRequests("all");
        QCOMPARE(requests.size(), sizes.size());
        for (int i = 0; i < requests.size(); ++i) {
            QCOMPARE(queryValue(requests.at(i), u"page"_s), QString::number(i + 1));
            QCOMPARE(queryValue(requests.at(i), u"sort"_s), u"popularity"_s);
            QCOMPARE(queryValue(requests.at(i), u"type"_s), u"movie"_s);
            QCOMPARE(queryValue(requests.at(i), u"limit"_s), QString()); // the catalogue's page size
        }
        // The watched row is never given a threshold, whatever the paged rows do.
        QVERIFY(!model.trasholdShowsIds().contains(MenuItem::watched));
    }

    // Two appearances before the page arrives: one request, the page once, the counter once.
    void aRowHasOneRequestInFlight() {
        // A 300 ms delay keeps the first popular request in flight while the row appears again.
        // The second appearance sends nothing, and an unknown card does nothing. Trending has its
        // own request, so two go out.
        env.script("all", pagesOfSizes({20}, 300));
        ShowListViewModel model(u"Movies"_s, env.appState, MirelKit::VxFilterType::movie);
        model.rowAppeared(MenuItems::rawValue(MenuItem::popular));
        model.cardAppeared(MenuItems::rawValue(MenuItem::popular), u"nothing"_s);
        model.rowAppeared(MenuItems::rawValue(MenuItem::popular));
        model.rowAppeared(MenuItems::rawValue(MenuItem::trending)); // another row is not held back
        QTRY_COMPARE_WITH_TIMEOUT(model.fetchedPages().value(MenuItem::popular), 2, kPatienceMs);
        QCOMPARE(model.shows(MenuItem::popular).size(), 20);
        QCOMPARE(env.filterRequests("all").size(), 2);

        // The threshold card asks for the next page, once while it is on the way.
        model.cardAppeared(MenuItems::rawValue(MenuItem::popular), u"popularity-1-8"_s);
        model.cardAppeared(MenuItems::rawValue(MenuItem::popular), u"popularity-1-9"_s);
        model.cardAppeared(MenuItems::rawValue(MenuItem::popular), u"popularity-1-9"_s);
        QTRY_COMPARE_WITH_TIMEOUT(model.fetchedPages().value(MenuItem::popular), 3, kPatienceMs);
        QCOMPARE(model.shows(MenuItem::popular).size(), 40);
        QTRY_COMPARE_WITH_TIMEOUT(model.fetchedPages().value(MenuItem::trending), 2, kPatienceMs);
        QCOMPARE(env.filterRequests("all").size(), 3);
    }

    // The first pages of the rows the app opens on leave as the preload is made, while the GUI
    // thread is still busy (building the screens); the rows then take them, one request each, and
    // later pages and other kinds of title are asked for as usual.
    void firstPagesLeaveAtStartAndTheRowsTakeThem() {
        // The catalogue runs on its own thread here so it can record and answer while the main
        // thread sleeps without turning the event loop.
        fakes::ServerThread server;
        QVERIFY(server.isListening());
        for (const QByteArray filter : {"all", "news", "newsDubbed"}) // the six categories' listings
            server.service().route("GET", "/api/media/filter/" + filter, pagesOfSizes({20}));
        // The catalogue setting points at the threaded server for this test. The scope guard
        // points it back at the shared fake even if a check fails.
        platform::Config::setForTesting(u"services/catalogue"_s, server.baseUrl().toString());
        const auto restore = qScopeGuard(
            [this] { platform::Config::setForTesting(u"services/catalogue"_s, env.service.baseUrl().toString()); });
        // Only listing requests count; other paths the server receives are left out.
        const auto requests = [&server] {
            QList<fakes::RecordedRequest> listings;
            for (const fakes::RecordedRequest &request : server.service().requests())
                if (request.path().startsWith("/api/media/filter/"))
                    listings.append(request);
            return listings;
        };

        // Making the preload is what sends the first page of each of the six paged movie rows. The
        // loop below waits for them by sleeping, for at most 30 s.
        env.appData->homeRowsPreload = std::make_shared<HomeRowsPreload>(MirelKit::VxFilterType::movie);
        const QDeadlineTimer busy(30000);
        while (requests().size() < 6 && !busy.hasExpired())
            QThread::msleep(10); // no turn of the event loop meanwhile
        QCOMPARE(requests().size(), 6);

        // The rows take the preloaded pages: each reaches counter 2, and still only six requests
        // were made. Popular shows its own sort's titles and trending does not.
        ShowListViewModel model(u"Movies"_s, env.appState, MirelKit::VxFilterType::movie);
        for (MenuItem section : model.sections())
            model.rowAppeared(MenuItems::rawValue(section));
        for (MenuItem section : model.sections()) {
            if (section != MenuItem::watched)
                QTRY_COMPARE_WITH_TIMEOUT(model.fetchedPages().value(section), 2, kPatienceMs);
        }
        QCOMPARE(requests().size(), 6);
        QCOMPARE(model.shows(MenuItem::popular).first().id(), u"popularity-1-0"_s); // each row its own page
        QVERIFY(!model.shows(MenuItem::trending).first().id().startsWith(u"popularity"_s));

        // A later page of a preloaded row is asked for as usual, as page 2.
        model.rowAppeared(MenuItems::rawValue(MenuItem::popular));
        QTRY_COMPARE_WITH_TIMEOUT(model.fetchedPages().value(MenuItem::popular), 3, kPatienceMs);
        QCOMPARE(requests().size(), 7);
        QCOMPARE(queryValue(requests().last(), u"page"_s), u"2"_s);
        // The preload holds only movie pages, so the TV-show row sends its own request, with type
        // tvshow.
        ShowListViewModel shows(u"TV Shows"_s, env.appState, MirelKit::VxFilterType::tvshow);
        shows.rowAppeared(MenuItems::rawValue(MenuItem::popular));
        QTRY_COMPARE_WITH_TIMEOUT(shows.fetchedPages().value(MenuItem::popular), 2, kPatienceMs);
        QCOMPARE(requests().size(), 8);
        QCOMPARE(queryValue(requests().last(), u"type"_s), u"tvshow"_s);
    }

    void aFailedPageIsShownAndAskedForAgain() {
        // Every listing fails with 500. The row publishes one error, shows a message, counts no
        // page and keeps no threshold.
        env.script("all", [](const fakes::RecordedRequest &) { return fakes::Reply::withStatus(500); });
        ShowListViewModel model(u"Movies"_s, env.appState, MirelKit::VxFilterType::movie);
        QList<QString> failures;
        auto c = model.errorPublisher().sink([&](const platform::Error &e) { failures.append(e.description()); });
        model.fetchPage(MenuItem::popular);
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!model.errorMessage().isEmpty(), kPatienceMs);
        QVERIFY(model.fetchedPages().isEmpty() && model.trasholdShowsIds().isEmpty());
        QVERIFY(model.shows(MenuItem::popular).isEmpty());

        // The new script applies to requests from now on.
        env.script("all", pagesOfSizes({12}));
        // Once the failed request has ended, the row asks for page 1 again.
        QTRY_VERIFY_WITH_TIMEOUT((model.fetchPage(MenuItem::popular), env.filterRequests("all").size() == 2),
                                 kPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(model.fetchedPages().value(MenuItem::popular), 2, kPatienceMs);
        QCOMPARE(queryValue(env.filterRequests("all").last(), u"page"_s), u"1"_s);
        // Clearing the error empties the message at once.
        model.clearError();
        QVERIFY(model.errorMessage().isEmpty());
    }

    void theWatchedRowFollowsTheWatchHistory() {
        // The query watches movie records in the real SQLite history. The row is filled from the
        // records' ids through the catalogue's "ids" listing, never through paging.
        WatchedQuery history(&env.appData->coreDataService->container(),
                             WatchedShowData::fetchRequestForType(MirelKit::VxFilterType::movie));
        ShowListViewModel model(u"Movies"_s, env.appState, MirelKit::VxFilterType::movie, &history);
        // With no ids, the watched row stays empty and sends nothing.
        model.fetchWatched({});
        QVERIFY(model.shows(MenuItem::watched).isEmpty());
        QCOMPARE(env.service.requestCount(), 0);

        // A new record reloads the row with the catalogue's titles of the records' ids.
        env.appData->coreDataService->createShow(QString::fromLatin1(fakes::FakeCatalogue::kKolja),
                                                 MirelKit::VxMediaType::movie, {}, 0.5f, 10);
        env.appData->coreDataService->save();
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(model.shows(MenuItem::watched)),
                                  QStringList{QString::fromLatin1(fakes::FakeCatalogue::kKolja)}, kPatienceMs);
        env.appData->coreDataService->createShow(QString::fromLatin1(fakes::FakeCatalogue::kPelisky),
                                                 MirelKit::VxMediaType::movie, {}, 0.2f, 10);
        env.appData->coreDataService->save();
        QTRY_COMPARE_WITH_TIMEOUT(model.shows(MenuItem::watched).size(), 2, kPatienceMs);
        // The ids lookup asks for movies and does not touch the page counters, which are for paged
        // rows only.
        const auto request = env.filterRequests("ids").last();
        QCOMPARE(queryValue(request, u"type"_s), u"movie"_s);
        QCOMPARE(model.fetchedPages().contains(MenuItem::watched), false);

        // The row's appearance loads the same ids; emptied history empties the row at once.
        const int before = env.filterRequests("ids").size();
        model.rowAppeared(MenuItems::rawValue(MenuItem::watched));
        QTRY_COMPARE_WITH_TIMEOUT(env.filterRequests("ids").size(), before + 1, kPatienceMs);
        env.appData->coreDataService->deleteAll();
        QTRY_VERIFY_WITH_TIMEOUT(model.shows(MenuItem::watched).isEmpty(), kPatienceMs);
    }

    // Answers come in any order; the row keeps the one for the latest ids: the history [b, a] is not
    // replaced by the slower answer for [a].
    void theWatchedRowKeepsTheAnswerForTheLatestIds() {
        // An answer for one id comes 500 ms late and any other at once. The lookup for [a] is
        // therefore slow and the later one for [b, a] fast.
        env.script("ids", [](const fakes::RecordedRequest &request) {
            QStringList ids;
            for (const auto &[key, value] : request.queryItems()) {
                if (key == u"id"_s)
                    ids.append(value);
            }
            return fakes::Reply::withBody(pageOfIds(ids)).delayed(ids.size() == 1 ? 500 : 0);
        });
        WatchedQuery history(&env.appData->coreDataService->container(),
                             WatchedShowData::fetchRequestForType(MirelKit::VxFilterType::movie));
        ShowListViewModel model(u"Movies"_s, env.appState, MirelKit::VxFilterType::movie, &history);
        auto &service = *env.appData->coreDataService;
        service.createShow(u"a"_s, MirelKit::VxMediaType::movie, {}, 0.5f, 10);
        service.save();
        // The first lookup, for [a], has to be out before "b" is written, so that two separate
        // lookups exist.
        QVERIFY(env.service.waitForRequests(1, kPatienceMs));
        QTest::qWait(5); // "b" is the newer record
        service.createShow(u"b"_s, MirelKit::VxMediaType::movie, {}, 0.5f, 10);
        service.save();
        // The ids have not changed since the last lookup, so appearing sends nothing: two "ids"
        // requests in all.
        model.rowAppeared(MenuItems::rawValue(MenuItem::watched)); // the same ids: nothing more asked
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(model.shows(MenuItem::watched)), (QStringList{u"b"_s, u"a"_s}), kPatienceMs);
        QCOMPARE(env.filterRequests("ids").size(), 2);
        // The answer for [a] goes out and reaches the row.
        QVERIFY(answersDelivered());
        QCOMPARE(idsOf(model.shows(MenuItem::watched)), (QStringList{u"b"_s, u"a"_s}));
    }

    // Rows left empty by an outage ask again when the page comes on screen again, each once; the
    // watched row too. Rows with titles ask nothing. A catalogue that trickles its answers ends each
    // request at the deadline with the time-out error (sent once more, as a time-out is), as one that
    // fails does. Only the trickling row shortens the deadline: a 500 that takes longer than that to
    // come back would be a time-out, sent again. The 500s come 3 s late, as on a loaded machine, so
    // that the row would show that on any machine.
    void rowsWithoutTitlesAskAgainWhenThePageAppears_data() {
        QTest::addColumn<fakes::Fault>("fault");
        QTest::addColumn<int>("lateMs");     // each answer's extra delay
        QTest::addColumn<int>("deadlineMs"); // 0: the targets' own
        QTest::addColumn<int>("attempts");   // at most, per request
        // The 500 case keeps the usual deadline, and each request is sent once. The trickle case
        // uses a 1.5 s deadline and allows a request to go out twice, since a time-out is sent
        // once more.
        QTest::newRow("500 with HTML, late") << fakes::Fault::ServerErrorHtml << 3000 << 0 << 1;
        QTest::newRow("answers trickle") << fakes::Fault::Trickles << 0 << 1500 << 2;
    }
    void rowsWithoutTitlesAskAgainWhenThePageAppears() {
        QFETCH(fakes::Fault, fault);
        QFETCH(int, lateMs);
        QFETCH(int, deadlineMs);
        QFETCH(int, attempts);
        // A zero duration stands for no test deadline. The scope guard undoes the deadline, fault
        // and delay even when a check fails.
        platform::HttpClient::setDeadlineForTesting(std::chrono::milliseconds(deadlineMs));
        const auto restore = qScopeGuard([this] {
            platform::HttpClient::setDeadlineForTesting({});
            env.service.injectFault(fakes::Fault::None);
            env.service.delayAnswers(0);
        });
        env.service.delayAnswers(lateMs);
        WatchedQuery history(&env.appData->coreDataService->container(),
                             WatchedShowData::fetchRequestForType(MirelKit::VxFilterType::movie));
        ShowListViewModel model(u"Movies"_s, env.appState, MirelKit::VxFilterType::movie, &history);
        int failures = 0;
        auto sink = model.errorPublisher().sink([&failures](const platform::Error &) { ++failures; });
        // The fault is injected before any row asks, so every request this test's rows make meets
        // it.
        env.service.injectFault(fault);
        env.appData->coreDataService->createShow(QString::fromLatin1(fakes::FakeCatalogue::kKolja),
                                                 MirelKit::VxMediaType::movie, {}, 0.5f, 10);
        env.appData->coreDataService->save(); // the watched row asks
        for (MenuItem section : model.sections())
            model.rowAppeared(MenuItems::rawValue(section));
        // Seven failures: one for each of the six paged rows and one for the watched row.
        QTRY_COMPARE_WITH_TIMEOUT(failures, 7, kPatienceMs);
        // (A repeat may time out while it waits for a free connection to the host, never sent.)
        const int asked = env.service.requestCount();
        // Between one and `attempts` requests per row: a repeat may end before it is sent, so
        // seven is the least.
        QVERIFY2(asked >= 7 && asked <= 7 * attempts, QByteArray::number(asked));
        for (MenuItem section : model.sections())
            QVERIFY(model.shows(section).isEmpty());

        env.service.injectFault(fakes::Fault::None);
        env.service.delayAnswers(0);
        // The test deadline is removed before rows ask again, so the slower answers are not cut
        // off.
        platform::HttpClient::setDeadlineForTesting({}); // the answers now come whole, however slowly
        // Once every failed request has ended, an appearance asks again for each row.
        QTRY_VERIFY_WITH_TIMEOUT((model.pageAppeared(), env.service.requestCount() == asked + 7), kPatienceMs);
        for (MenuItem section : model.sections())
            QTRY_VERIFY2_WITH_TIMEOUT(!model.shows(section).isEmpty(),
                                      QByteArray::number(MenuItems::rawValue(section)).constData(), kPatienceMs);
        QCOMPARE(env.service.requestCount(), asked + 7);
        // With titles in every row, another appearance asks nothing more.
        model.pageAppeared();
        QCoreApplication::processEvents();
        QCOMPARE(env.service.requestCount(), asked + 7);
        // The popular row restarted from page 1, and after that single page its counter reads 2.
        QCOMPARE(model.fetchedPages().value(MenuItem::popular), 2); // page 1 again, once
    }

    // A change of layout reaches the model only on a later turn of the event loop, and it sends no
    // request.
    void layoutFollowsTheConfigurationOnALaterTurn() {
        ShowListViewModel model(u"Movies"_s, env.appState, MirelKit::VxFilterType::movie);
        QCOMPARE(model.layout(), ShowListLayout::fanart);
        env.appState->interfaceConfiguration()->setLayout(ShowListLayout::poster);
        QCOMPARE(model.layout(), ShowListLayout::fanart);
        QTRY_COMPARE_WITH_TIMEOUT(model.layout(), ShowListLayout::poster, kPatienceMs);
        QCOMPARE(model.layoutText(), u"poster"_s);
        QCOMPARE(env.service.requestCount(), 0);
    }

    // The model is deleted while its 200 ms request is still on the way. answersDelivered waits
    // until that answer has reached the main thread.
    void aPageForAReleasedModelIsDropped() {
        env.script("all", pagesOfSizes({20}, 200));
        auto *model = new ShowListViewModel(u"Movies"_s, env.appState, MirelKit::VxFilterType::movie);
        model->fetchPage(MenuItem::popular);
        QVERIFY(env.service.waitForRequests(1, kPatienceMs));
        delete model;
        QVERIFY(answersDelivered()); // the answer comes and finds nothing (the sanitizers watch)
    }

    // ---- Show walls ------------------------------------------------------------------------------

    void mergeKeepsTheFirstOfEachTitle() {
        // The first title of each id is kept, in order of first appearance, with its own title:
        // "b", not the later "b2".
        const QList<MirelKit::VxShow> merged = ShowWallViewModeling::mergedWithoutDuplicates(
            {show(u"A"_s, u"a"_s), show(u"B"_s, u"b"_s), show(u"B"_s, u"b2"_s), show(u"C"_s, u"c"_s),
             show(u"C"_s, u"c2"_s)});
        QCOMPARE(idsOf(merged), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
        QCOMPARE(merged.at(1).title(), u"b"_s);
        QCOMPARE(merged.at(2).title(), u"c"_s);
        QVERIFY(ShowWallViewModeling::mergedWithoutDuplicates({}).isEmpty());
    }

    // Same rule as the rows: the 11th title from the end of a page of more than 10. 40 titles give
    // index 29, and a later page of 5 leaves it.
    void wallThresholdPerPage_data() {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<int>("wallSize");
        QTest::newRow("10") << QList<int>{10} << QString() << 10;
        QTest::newRow("11") << QList<int>{11} << u"trending-1-0"_s << 11;
        QTest::newRow("40") << QList<int>{40} << u"trending-1-29"_s << 40;
        QTest::newRow("40 then 5") << QList<int>{40, 5} << u"trending-1-29"_s << 45;
    }
    // Unlike the rows, a wall asks for page 1 as it is built and its counter holds pages received,
    // so it reads `page` after each arrival.
    void wallThresholdPerPage() {
        QFETCH(QList<int>, sizes);
        QFETCH(QString, threshold);
        QFETCH(int, wallSize);
        env.script("all", pagesOfSizes(sizes));
        BrowseLines lines;
        ShowWallAllViewModel wall(MirelKit::VxFilterType::tvshow, MenuItem::trending);
        QCOMPARE(wall.title(), u"Trending"_s);
        // Loading is already true right after construction.
        QVERIFY(wall.isLoading());
        for (int page = 1; page <= sizes.size(); ++page) {
            if (page > 1)
                wall.fetchNextShows();
            QTRY_COMPARE_WITH_TIMEOUT(wall.fetchedPages(), page, kPatienceMs);
            QTRY_VERIFY_WITH_TIMEOUT(!wall.isLoading(), kPatienceMs);
        }
        QCOMPARE(wall.trashHoldShowId().value_or(QString()), threshold);
        QCOMPARE(wall.data().size(), wallSize);
        // The wall prints the size of each page it receives, and the line is compared letter for
        // letter as printed.
        QCOMPARE(lines.lines.first(), u"Recieved: %1"_s.arg(sizes.first()));
        QCOMPARE(queryValue(env.filterRequests("all").first(), u"type"_s), u"tvshow"_s);
    }

    // Every page carries the same 20 ids. Page 2 is asked for from the threshold "same-9", adds
    // nothing to the merged list, but still raises the counter and prints its line.
    void aWallPageOfKnownTitlesAddsNothingButCounts() {
        env.script("all",
                   [](const fakes::RecordedRequest &) { return fakes::Reply::withBody(pageOf(u"same-"_s, 20)); });
        BrowseLines lines;
        ShowWallAllViewModel wall(MirelKit::VxFilterType::movie, MenuItem::popular);
        QTRY_COMPARE_WITH_TIMEOUT(wall.fetchedPages(), 1, kPatienceMs);
        const QStringList first = idsOf(wall.data());
        wall.cellAppeared(u"same-8"_s); // not the threshold
        wall.cellAppeared(u"same-9"_s);
        QTRY_COMPARE_WITH_TIMEOUT(wall.fetchedPages(), 2, kPatienceMs);
        QCOMPARE(idsOf(wall.data()), first);
        QCOMPARE(lines.lines, (QStringList{u"Recieved: 20"_s, u"Recieved: 20"_s}));
        QCOMPARE(env.filterRequests("all").size(), 2);
    }

    // A 503 on page 1 leaves the wall with an error and nothing counted, signalled once. After
    // clearError, asking again sends page 1 with the section's sort, playCount for most watched.
    void aFailedWallPageIsShownAndAskedForAgain() {
        env.script("all", [](const fakes::RecordedRequest &) { return fakes::Reply::withStatus(503); });
        ShowWallAllViewModel wall(MirelKit::VxFilterType::movie, MenuItem::mostWatched);
        QSignalSpy errors(&wall, &ShowWallViewModeling::errorChanged);
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kPatienceMs);
        QVERIFY(!wall.isLoading());
        QVERIFY(!wall.errorMessage().isEmpty());
        QCOMPARE(wall.fetchedPages(), 0);
        wall.clearError();
        QVERIFY(!wall.error());
        env.script("all", pagesOfSizes({5}));
        wall.fetchNextShows();
        QTRY_COMPARE_WITH_TIMEOUT(wall.fetchedPages(), 1, kPatienceMs);
        QCOMPARE(queryValue(env.filterRequests("all").last(), u"page"_s), u"1"_s);
        QCOMPARE(queryValue(env.filterRequests("all").last(), u"sort"_s), u"playCount"_s);
    }

    // The genre section sends no request. The wall holds an error of the catalogue service's own
    // kind.
    void theGenreWallFailsWithoutARequest() {
        ShowWallAllViewModel wall(MirelKit::VxFilterType::movie, MenuItem::genre);
        QTRY_VERIFY_WITH_TIMEOUT(wall.error().has_value(), kPatienceMs);
        QVERIFY(wall.error()->is<MirelKit::Vx2Service::Vx2Error>());
        QCOMPARE(env.service.requestCount(), 0);
    }

    // A watched wall sends one "ids" lookup as it is built, even when the history has none, with
    // an empty id value. It never pages.
    void theWatchedWallLoadsOnceWithoutPaging() {
        ShowWallAllViewModel empty(MirelKit::VxFilterType::concert, MenuItem::watched);
        QSignalSpy emptyLoading(&empty, &ShowWallViewModeling::isLoadingChanged);
        QTRY_COMPARE_WITH_TIMEOUT(env.filterRequests("ids").size(), 1, kPatienceMs); // asked even with no ids
        QCOMPARE(queryValue(env.filterRequests("ids").first(), u"id"_s), QString());

        env.appData->coreDataService->createShow(QString::fromLatin1(fakes::FakeCatalogue::kPelisky),
                                                 MirelKit::VxMediaType::movie, {}, 1.0f, 10);
        env.appData->coreDataService->save();
        ShowWallAllViewModel wall(MirelKit::VxFilterType::movie, MenuItem::watched);
        QSignalSpy wallLoading(&wall, &ShowWallViewModeling::isLoadingChanged);
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(wall.data()), QStringList{QString::fromLatin1(fakes::FakeCatalogue::kPelisky)},
                                  kPatienceMs);
        // Neither asking for more nor a cell appearing sends anything: two lookups in all, one per
        // wall.
        wall.fetchNextShows();
        wall.cellAppeared(QString::fromLatin1(fakes::FakeCatalogue::kPelisky));
        QCoreApplication::processEvents();
        QCOMPARE(env.filterRequests("ids").size(), 2);
        // Both spies were made after the walls were built. Neither saw a change of loading
        // afterwards, and no threshold is set.
        QCOMPARE(emptyLoading.size() + wallLoading.size(), 0);
        QVERIFY(!wall.trashHoldShowId());
    }

    // A wall asks as it is built, so its request is already out when it is deleted.
    void aWallAnswerForAReleasedModelChangesNothing() {
        env.script("all", pagesOfSizes({20}, 200));
        auto *wall = new ShowWallAllViewModel(MirelKit::VxFilterType::movie, MenuItem::popular);
        QVERIFY(env.service.waitForRequests(1, kPatienceMs));
        delete wall;
        QVERIFY(answersDelivered());
    }

    // ---- Search -----------------------------------------------------------------------------------

    void searchSendsTheLatestTextAtMostOnceASecond() {
        // Search runs on virtual time: run() does what is due now, and advance() moves the clock
        // and runs what falls due.
        env.script("search", searchPages());
        platform::VirtualTimeScheduler time;
        NotingSearch search(time);
        // The first call, for the initial empty text, opens a one-second window. Advancing 1000
        // closes it, so the next text goes out at once.
        time.run(); // the initial empty text passes through and clears without a request
        QCOMPARE(search.calls.size(), 1);
        QCOMPARE(search.calls.first().text, QString());
        time.advance(std::chrono::milliseconds(1000));

        // Four texts 150 ms apart: "p" is sent at once. The others wait out its second, and only
        // the latest of them is kept.
        for (const QString &text : {u"p"_s, u"pe"_s, u"pel"_s, u"peli"_s}) {
            search.setSearchText(text);
            time.advance(std::chrono::milliseconds(150));
        }
        QCOMPARE(search.calls.size(), 2); // "p" at once, the rest waits for its second
        QCOMPARE(search.calls.at(1).text, u"p"_s);
        // 4 × 150 = 600 ms have passed since "p", and 399 more make 999: nothing yet. The 1 ms
        // after that reaches 1000, and "peli" goes out.
        time.advance(std::chrono::milliseconds(399));
        QCOMPARE(search.calls.size(), 2);
        time.advance(std::chrono::milliseconds(1));
        QCOMPARE(search.calls.size(), 3);
        QCOMPARE(search.calls.at(2).text, u"peli"_s);
        QCOMPARE(search.calls.at(2).at - search.calls.at(1).at, 1000);

        // The same text again sends nothing.
        search.setSearchText(u"peli"_s);
        time.advance(std::chrono::milliseconds(3000));
        QCOMPARE(search.calls.size(), 3);

        // Both requests reach the catalogue. The answer for "p" comes after its text was replaced,
        // so only "peli"'s 12 titles are shown.
        QTRY_COMPARE_WITH_TIMEOUT(env.filterRequests("search").size(), 2, kPatienceMs);
        // The first answer's text is gone: only the second shows.
        QTRY_COMPARE_WITH_TIMEOUT(search.data().size(), 12, kPatienceMs);
        // The two requests are sent from a pool, so the recorded order can differ from the order
        // of sending; the swap puts "p" first.
        auto requests = env.filterRequests("search"); // sent from the pool: either may arrive first
        if (queryValue(requests.at(0), u"value"_s) == u"peli"_s)
            requests.swapItemsAt(0, 1);
        QCOMPARE(queryValue(requests.at(0), u"value"_s), u"p"_s);
        QCOMPARE(queryValue(requests.at(1), u"value"_s), u"peli"_s);
        // Search asks for 12 titles a page.
        QCOMPARE(queryValue(requests.at(1), u"limit"_s), u"12"_s);
        QCOMPARE(queryValue(requests.at(1), u"page"_s), u"1"_s);
        QCOMPARE(search.data().size(), 12);
        QCOMPARE(search.data().first().id(), u"peli-1-0"_s);

        // Clearing empties the results without a request.
        search.setSearchText(QString());
        time.advance(std::chrono::milliseconds(0));
        QVERIFY(search.data().isEmpty());
        QCOMPARE(search.wall()->data().size(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(env.filterRequests("search").size(), 2);
        QCOMPARE(search.pagesFetched(), 1); // kept until the next text's first page
    }

    // An answer for an older text neither refills a cleared field nor replaces newer results.
    void anAnswerForAnOlderTextIsDropped() {
        // "kolja" is answered after 50 ms and any other text after 500 ms, so a later search can
        // overtake an earlier one.
        env.script("search", [](const fakes::RecordedRequest &request) {
            const QString text = queryValue(request, u"value"_s);
            return fakes::Reply::withBody(pageOf(text + u"-1-"_s, 12)).delayed(text == u"kolja"_s ? 50 : 500);
        });
        BrowseLines lines;
        platform::VirtualTimeScheduler time;
        NotingSearch search(time);
        // This second closes the window opened by the initial empty text, so "arabela" is sent at
        // once.
        time.advance(std::chrono::milliseconds(1000));
        search.setSearchText(u"arabela"_s);
        time.run();
        QVERIFY(search.isLoading());
        // The field is cleared while "arabela" is still on the way. Its answer arrives and prints
        // its line, but is not shown and counts no page.
        search.setSearchText(QString());
        time.advance(std::chrono::milliseconds(1000));
        QVERIFY(search.data().isEmpty());
        // Search prints "Received" lines; the walls print "Recieved". Each test matches the line
        // its model prints.
        QTRY_COMPARE_WITH_TIMEOUT(lines.lines.count(u"Received: 12"_s), 1, kPatienceMs); // the answer came ...
        QVERIFY(search.data().isEmpty());                                                // ... and was dropped
        QCOMPARE(search.pagesFetched(), 0);

        time.advance(std::chrono::milliseconds(1000));
        search.setSearchText(u"arabela"_s); // slow
        time.run();
        time.advance(std::chrono::milliseconds(1000));
        // "kolja" overtakes "arabela". The shown results are "kolja"'s, and loading ends once the
        // slow answer has also come.
        search.setSearchText(u"kolja"_s); // fast: its answer comes first
        time.run();
        QTRY_COMPARE_WITH_TIMEOUT(lines.lines.count(u"Received: 12"_s), 3, kPatienceMs);
        QCOMPARE(env.filterRequests("search").size(), 3);
        QCOMPARE(search.data().size(), 12);
        QCOMPARE(search.data().first().id(), u"kolja-1-0"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!search.isLoading(), kPatienceMs);
    }

    void theLastResultAsksForTheNextPage() {
        // Page 1 holds t0 to t11. Page 2 holds t0 and t1 again, then t2-2 to t2-11. Only 10 of its
        // titles are new.
        env.script("search", [](const fakes::RecordedRequest &request) {
            // page 2 repeats two titles of page 1
            const int page = queryValue(request, u"page"_s).toInt();
            QStringList ids;
            for (int i = 0; i < 12; ++i)
                ids.append(page == 1 || i < 2 ? u"t%1"_s.arg(i) : u"t%1-%2"_s.arg(page).arg(i));
            return fakes::Reply::withBody(pageOfIds(ids));
        });
        BrowseLines lines;
        platform::VirtualTimeScheduler time;
        NotingSearch search(time);
        time.advance(std::chrono::milliseconds(1000)); // the initial empty text's second
        search.setSearchText(u"kolja"_s);
        time.run();
        QTRY_COMPARE_WITH_TIMEOUT(search.data().size(), 12, kPatienceMs);
        // In search the threshold is the last result, t11, not the 11th from the end as in the
        // rows and the walls.
        QCOMPARE(search.wall()->trashHoldShowId().value_or(QString()), u"t11"_s);
        QCOMPARE(search.wall()->title(), QString());
        // Only the threshold cell asks, and it asks at once: the third call is noted before any
        // turn of time, for page 2 of the same text.
        search.wall()->cellAppeared(u"t10"_s);
        QCOMPARE(search.calls.size(), 2); // the initial empty text, then "kolja"
        search.wall()->cellAppeared(u"t11"_s);
        QCOMPARE(search.calls.size(), 3);
        QCOMPARE(search.calls.at(2).page, 2);
        QCOMPARE(search.calls.at(2).text, u"kolja"_s);
        QTRY_COMPARE_WITH_TIMEOUT(search.pagesFetched(), 2, kPatienceMs);
        // 12 + 10 new titles make 22, and the threshold moves to page 2's last, t2-11.
        QCOMPARE(search.data().size(), 22);
        QCOMPARE(search.data().at(12).id(), u"t2-2"_s);
        QCOMPARE(search.wall()->trashHoldShowId().value_or(QString()), u"t2-11"_s);
        QCOMPARE(lines.lines,
                 (QStringList{u"Fetching page: 1"_s, u"Received: 12"_s, u"Fetching page: 2"_s, u"Received: 12"_s}));
    }

    void aFailedSearchKeepsTheResultsWithoutAnAlert() {
        // Pages of 3 titles make "arabela-1-2" both the last result and the threshold.
        env.script("search", searchPages(3));
        platform::VirtualTimeScheduler time;
        NotingSearch search(time);
        QList<platform::Error> failures;
        auto c = search.errorSubject.publisher().sink([&](const platform::Error &e) { failures.append(e); });
        time.advance(std::chrono::milliseconds(1000));
        search.setSearchText(u"arabela"_s);
        time.run();
        QTRY_COMPARE_WITH_TIMEOUT(search.data().size(), 3, kPatienceMs);
        QCOMPARE(search.wall()->trashHoldShowId().value_or(QString()), u"arabela-1-2"_s);
        // Page 2 then fails with 500. Loading is shown from the threshold cell's appearance until
        // the failure.
        env.script("search", [](const fakes::RecordedRequest &) { return fakes::Reply::withStatus(500); });
        search.wall()->cellAppeared(u"arabela-1-2"_s);
        QVERIFY(search.wall()->isLoading());
        // The failure goes to the error subject once. The wall shows no error, and the three
        // results and page count stay as they were.
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!search.wall()->isLoading(), kPatienceMs);
        QCOMPARE(search.data().size(), 3);
        QCOMPARE(search.pagesFetched(), 1);
        QVERIFY(!search.wall()->error());
    }

    // ---- Cast wall ----------------------------------------------------------------------------------

    void castWallPagesByHundred() {
        // Page 1 has 100 titles and page 2 has 10, so the 100-title page sets a threshold and the
        // 10-title page does not.
        env.script("search", [](const fakes::RecordedRequest &request) {
            const int page = queryValue(request, u"page"_s).toInt();
            return fakes::Reply::withBody(pageOf(u"c%1-"_s.arg(page), page == 1 ? 100 : 10));
        });
        CastShowsViewModel wall(MirelKit::VxCast(u"Bolek Polívka"_s, std::nullopt, std::nullopt, std::nullopt));
        QCOMPARE(wall.title(), u"Bolek Polívka"_s);
        QTRY_COMPARE_WITH_TIMEOUT(wall.fetchedPages(), 1, kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!wall.isLoading(), kPatienceMs);
        // 100 − 11 = 89: the threshold is c1-89, asked for by name, 100 a page, sorted by year.
        QCOMPARE(wall.trashHoldShowId().value_or(QString()), u"c1-89"_s);
        const auto request = env.filterRequests("search").first();
        QCOMPARE(queryValue(request, u"value"_s), u"Bolek Polívka"_s);
        QCOMPARE(queryValue(request, u"limit"_s), u"100"_s);
        QCOMPARE(queryValue(request, u"sort"_s), u"year"_s);
        wall.cellAppeared(u"c1-89"_s);
        // 100 + 10 titles make 110. A page of 10 does not move the threshold, so it stays c1-89.
        QTRY_COMPARE_WITH_TIMEOUT(wall.fetchedPages(), 2, kPatienceMs);
        QCOMPARE(wall.data().size(), 110);
        QCOMPARE(wall.trashHoldShowId().value_or(QString()), u"c1-89"_s);
    }

    void aCastMemberWithoutANameNeverLoads() {
        // Without a name the wall falls back to the "Cast shows" title. Asking for more neither
        // loads nor sends anything.
        CastShowsViewModel wall(MirelKit::VxCast(std::nullopt, u"role"_s, std::nullopt, std::nullopt));
        QCOMPARE(wall.title(), u"Cast shows"_s);
        wall.fetchNextShows();
        QVERIFY(!wall.isLoading());
        QCoreApplication::processEvents();
        QCOMPARE(env.service.requestCount(), 0);
    }
};

// Creates the application object and runs the slots in order: initTestCase first, init before each
// test, cleanupTestCase last.
QTEST_MAIN(TestBrowse)

#include "tst_browse.moc"
