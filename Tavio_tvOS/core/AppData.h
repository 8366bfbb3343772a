#pragma once

#include "MirelKit/Vx2Service.h"
#include "Tavio_tvOS/browse/TabBarManager.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/core/TraktManager.h"
#include "Tavio_tvOS/settings/SettingStore.h"
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "WSKit/WebshareService.h"

#include <QString>

#include <memory>

TAVIO_INJECTABLE(MirelKit::Vx2Service, "MirelKit.Vx2Service")
TAVIO_INJECTABLE(WSKit::WebshareService, "WSKit.WebshareService")
TAVIO_INJECTABLE(tavio::TraktManaging, "Tavio_tvOS.TraktManaging")

namespace tavio {

// The one container of the long-lived services: built once at start-up, before any screen, and kept
// to the end of the run. Screens take the services from its fields or through the locator.
class AppData {
public:
    // Builds every service, in this order: the Webshare facade, the tab-bar manager (with the given
    // Trakt client), the watch history over the "Watched" store, the catalogue client, the Trakt
    // client, the stored preferences. A store that cannot be loaded prints
    // "[CORE-DATA] Core Data failed to load: ..." once; start-up goes on.
    explicit AppData(std::shared_ptr<TraktManaging> traktManager);
    // Over another watch-history file (tests).
    AppData(std::shared_ptr<TraktManaging> traktManager, const QString &watchedStorePath);
    ~AppData();
    AppData(const AppData &) = delete;
    AppData &operator=(const AppData &) = delete;

    const std::shared_ptr<WSKit::WebshareService> webshare;
    const std::shared_ptr<SettingStore> settingStore;
    const std::shared_ptr<MirelKit::Vx2Service> vxService;
    std::shared_ptr<TraktManaging> traktManager;
    std::shared_ptr<WatchedDataService> coreDataService;
    const std::shared_ptr<TabBarManager> tabBarManager;

private:
    struct Built;
    AppData(std::shared_ptr<TraktManaging> traktManager, Built built);
};

} // namespace tavio

TAVIO_INJECTABLE(tavio::AppData, "Tavio_tvOS.AppData")
