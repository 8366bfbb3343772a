/*
 * Builds the long-lived services inside a Built helper, then moves each of them into the fields of
 * AppData through a private constructor. Both public constructors delegate to that constructor.
 * With an empty store path the default watch history is used; with a path, that file is used.
 */
#include "Tavio_tvOS/core/AppData.h"

namespace tavio {

// The services in the order they are built; the fields take them over afterwards.
struct AppData::Built {
    std::shared_ptr<OSService> osService;
    std::shared_ptr<ServiceTavio> tavioService;
    std::shared_ptr<ServiceGitLab> gitLabService;
    std::shared_ptr<WSKit::WebshareService> webshare;
    std::shared_ptr<TabBarManager> tabBarManager;
    std::shared_ptr<WatchedDataService> coreDataService;
    std::shared_ptr<SpeedTest> speed;
    std::shared_ptr<MirelKit::Vx2Service> vxService;
    std::shared_ptr<OpenSubtitlesService> openSubtitles;
    std::shared_ptr<SettingStore> settingStore;

    // The initialisers run in field order, so webshare exists before speed dereferences it. The
    // speed deleter's capture holds a second reference to the facade until the SpeedTest is
    // deleted. An empty store path selects WatchedDataService's default constructor.
    Built(const std::shared_ptr<TraktManaging> &traktManager, const QString &watchedStorePath)
        : osService(std::make_shared<OSService>()), tavioService(std::make_shared<ServiceTavio>()),
          gitLabService(std::make_shared<ServiceGitLab>()), webshare(std::make_shared<WSKit::WebshareService>()),
          tabBarManager(std::make_shared<TabBarManager>(traktManager)),
          coreDataService(watchedStorePath.isEmpty() ? std::make_shared<WatchedDataService>()
                                                     : std::make_shared<WatchedDataService>(watchedStorePath)),
          // The speed test keeps the facade by reference: hold the facade for as long as it lives.
          speed(std::shared_ptr<SpeedTest>(new SpeedTest(*webshare), [keep = webshare](SpeedTest *p) { delete p; })),
          vxService(std::make_shared<MirelKit::Vx2Service>()),
          openSubtitles(std::make_shared<OpenSubtitlesService>(std::make_unique<OSService>(),
                                                               std::make_unique<OpenSubtitlesStore>())),
          settingStore(std::make_shared<SettingStore>()) {}
};

// The empty QString is what makes Built choose the default watch-history store.
AppData::AppData(std::shared_ptr<TraktManaging> traktManager) : AppData(traktManager, QString()) {}

AppData::AppData(std::shared_ptr<TraktManaging> traktManager, const QString &watchedStorePath)
    : AppData(traktManager, Built(traktManager, watchedStorePath)) {}

// Most fields of AppData are const shared_ptrs, so they can only be set by a member initialiser.
// Taking Built by value lets the delegating constructor build everything first and then move it
// in. Every initialiser only moves, so the declaration order of the fields changes nothing here.
// homeRowsPreload is left null.
AppData::AppData(std::shared_ptr<TraktManaging> traktManager, Built built)
    : webshare(std::move(built.webshare)), openSubtitles(std::move(built.openSubtitles)),
      settingStore(std::move(built.settingStore)), vxService(std::move(built.vxService)),
      osService(std::move(built.osService)), tavioService(std::move(built.tavioService)),
      gitLabService(std::move(built.gitLabService)), speed(std::move(built.speed)),
      traktManager(std::move(traktManager)), coreDataService(std::move(built.coreDataService)),
      tabBarManager(std::move(built.tabBarManager)) {}

AppData::~AppData() = default;

} // namespace tavio
