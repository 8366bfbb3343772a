#pragma once

#include "Tavio_tvOS/core/Route.h"
#include "Tavio_tvOS/core/TabBarItem.h"

#include <QString>

#include <memory>

namespace tavio {

class AppData;
class AppState;

// The page behind each tab, the same in both tab shells: search, the home rows of movies, TV shows
// and concerts (each with its own model and the live watch records of its kind), the trakt tab's
// title, and the settings. Each call builds a new page with a new model.
class TabPageFactory {
public:
    static std::unique_ptr<RoutedScreen> createViewController(TabBarItem item,
                                                              const std::shared_ptr<AppState> &appState,
                                                              const std::shared_ptr<AppData> &appData);
    // Whether the tab's page sits in a navigation stack (every tab's but trakt's).
    static bool hasNavigation(TabBarItem item) { return item != TabBarItem::trakt; }
    // The name of the tab's symbol: "magnifyingglass", "film", "play.tv", "tv.music.note", "trakt",
    // "gearshape" (SymbolIcon draws them; "trakt" is the app's Trakt picture).
    static QString symbol(TabBarItem item);
};

} // namespace tavio
