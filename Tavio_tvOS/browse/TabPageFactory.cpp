/*
 * Maps each tab to a RoutedScreen made of a route page, an optional view model and a property map.
 * The movie, TV-show and concert tabs share showList and differ only by filter type. Search and
 * settings get their own models, and trakt gets a title-only page with no model. symbol() looks up
 * a fixed name table by the tab's raw value.
 */
#include "Tavio_tvOS/browse/TabPageFactory.h"

#include "Tavio_tvOS/browse/SearchScreenViewModel.h"
#include "Tavio_tvOS/browse/ShowListViewModel.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/settings/SettingScreenViewModel.h"
#include "Tavio_tvOS/watch_history/WatchedQuery.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"

using namespace Qt::StringLiterals;

namespace tavio {

namespace {
std::unique_ptr<RoutedScreen> showList(TabBarItem item, MirelKit::VxFilterType type,
                                       const std::shared_ptr<AppState> &appState,
                                       const std::shared_ptr<AppData> &appData) {
    // The screen's live fetch of the tab's watch records, newest first; owned with the model.
    auto *history =
        new WatchedQuery(&appData->coreDataService->container(), WatchedShowData::fetchRequestForType(type));
    auto model = std::make_unique<ShowListViewModel>(title(item), appState, type, history);
    history->setParent(model.get());
    // Gives the list screen access to the shared tab manager.
    model->tabBarDelegate = appData->tabBarManager;
    // The route's name is the tab's title key, the same as in createViewController.
    return std::make_unique<RoutedScreen>(QString(TabBarItems::titleKey(item)),
                                          RouteFactory::page(u"ShowListScreenView"_s), std::move(model), QVariantMap());
}
} // namespace

std::unique_ptr<RoutedScreen> TabPageFactory::createViewController(TabBarItem item,
                                                                   const std::shared_ptr<AppState> &appState,
                                                                   const std::shared_ptr<AppData> &appData) {
    const QString name(TabBarItems::titleKey(item));
    switch (item) {
    case TabBarItem::search:
        return std::make_unique<RoutedScreen>(name, RouteFactory::page(u"SearchScreenView"_s),
                                              std::make_unique<SearchScreenViewModel>(), QVariantMap());
    case TabBarItem::movies:
        return showList(item, MirelKit::VxFilterType::movie, appState, appData);
    case TabBarItem::tvShows:
        return showList(item, MirelKit::VxFilterType::tvshow, appState, appData);
    case TabBarItem::concerts:
        return showList(item, MirelKit::VxFilterType::concert, appState, appData);
    case TabBarItem::trakt:
        // No view model; the page gets its title through the property map.
        return std::make_unique<RoutedScreen>(name, RouteFactory::page(u"TabTitlePage"_s), nullptr,
                                              QVariantMap{{u"title"_s, title(item)}});
    case TabBarItem::settings:
        return std::make_unique<RoutedScreen>(name, RouteFactory::page(u"SettingScreenView"_s),
                                              std::make_unique<SettingScreenViewModel>(appState, appData),
                                              QVariantMap());
    }
    // Reached only for a value outside the listed tabs, and then the caller gets nullptr.
    return nullptr;
}

QString TabPageFactory::symbol(TabBarItem item) {
    static const char *const names[] = {"magnifyingglass", "film", "play.tv", "tv.music.note", "trakt", "gearshape"};
    // The table's order must follow the raw values of TabBarItem.
    return QLatin1String(names[TabBarItems::rawValue(item)]);
}

} // namespace tavio
