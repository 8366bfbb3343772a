#pragma once

#include "MirelKit/Vx2Service.h"
#include "Tavio_tvOS/browse/TabBarManager.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/core/TraktManager.h"
#include "Tavio_tvOS/services/OSService.h"
#include "Tavio_tvOS/services/OpenSubtitlesService.h"
#include "Tavio_tvOS/services/ServiceGitLab.h"
#include "Tavio_tvOS/services/ServiceTavio.h"
#include "Tavio_tvOS/services/SpeedTest.h"
#include "Tavio_tvOS/settings/SettingStore.h"
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "WSKit/WebshareService.h"

#include <QString>

#include <memory>

TAVIO_INJECTABLE(MirelKit::Vx2Service, "MirelKit.Vx2Service")
TAVIO_INJECTABLE(WSKit::WebshareService, "WSKit.WebshareService")
TAVIO_INJECTABLE(tavio::TraktManaging, "Tavio_tvOS.TraktManaging")
TAVIO_INJECTABLE(tavio::ServiceTavio, "Tavio_tvOS.ServiceTavio")
TAVIO_INJECTABLE(tavio::SpeedTest, "Tavio_tvOS.SpeedTest")
TAVIO_INJECTABLE(tavio::OpenSubtitlesService, "Tavio_tvOS.OpenSubtitlesService")

namespace tavio {

class HomeRowsPreload;

// The one container of the long-lived services: built once at start-up, before any screen, and kept
// to the end of the run. Screens take the services from its fields or through the locator.
class AppData {
public:
    // Builds every service, in this order: an OpenSubtitles client, the file-server client (usage
    // report), the release check,
    // the Webshare facade, the tab-bar manager (with the given Trakt client), the watch history over
    // the "Watched" store, the speed test (over the same Webshare facade), the catalogue client, the
    // Trakt client, the OpenSubtitles account service (over a second OpenSubtitles client and the
    // keychain store), the stored preferences. A store that cannot be loaded prints
    // "[CORE-DATA] Core Data failed to load: ..." once; start-up goes on.
    explicit AppData(std::shared_ptr<TraktManaging> traktManager);
    // Over another watch-history file (tests).
    AppData(std::shared_ptr<TraktManaging> traktManager, const QString &watchedStorePath);
    ~AppData();
    AppData(const AppData &) = delete;
    AppData &operator=(const AppData &) = delete;

    const std::shared_ptr<WSKit::WebshareService> webshare;
    const std::shared_ptr<OpenSubtitlesService> openSubtitles;
    const std::shared_ptr<SettingStore> settingStore;
    const std::shared_ptr<MirelKit::Vx2Service> vxService;
    const std::shared_ptr<OSService> osService;
    const std::shared_ptr<ServiceTavio> tavioService;
    const std::shared_ptr<ServiceGitLab> gitLabService;
    const std::shared_ptr<SpeedTest> speed; // holds `webshare`
    std::shared_ptr<TraktManaging> traktManager;
    std::shared_ptr<WatchedDataService> coreDataService;
    const std::shared_ptr<TabBarManager> tabBarManager;
    // The first pages of the home rows the app opens on, when the entry point asked for them at start.
    std::shared_ptr<HomeRowsPreload> homeRowsPreload;

private:
    struct Built;
    AppData(std::shared_ptr<TraktManaging> traktManager, Built built);
};

} // namespace tavio

TAVIO_INJECTABLE(tavio::AppData, "Tavio_tvOS.AppData")
