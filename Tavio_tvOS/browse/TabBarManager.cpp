/*
 * Implements the tab manager. The visible tabs and the page indices both depend on the Trakt
 * sign-in state, read at call time. select() turns a repeated choice into a pop-to-root event. A
 * NotificationCenter connection made in the constructor relays the force-focus notification until
 * the destructor disconnects it.
 */
#include "Tavio_tvOS/browse/TabBarManager.h"

#include "Tavio_tvOS/core/NotificationCenter.h"
#include "Tavio_tvOS/core/TraktManager.h"

namespace tavio {

TabBarManager::TabBarManager(std::shared_ptr<TraktManaging> traktManager) : m_traktManager(std::move(traktManager)) {
    observeForceFocusTabBar();
}

TabBarManager::~TabBarManager() {
    // Stops delivery of notifications once the manager is gone; the lambda holds only its own copy
    // of the subject.
    QObject::disconnect(m_observer);
}

QList<TabBarItem> TabBarManager::visibleItems() const {
    QList<TabBarItem> items{TabBarItem::search, TabBarItem::movies, TabBarItem::tvShows, TabBarItem::concerts};
    if (m_traktManager && m_traktManager->isSignedIn())
        items.append(TabBarItem::trakt);
    return items;
}

void TabBarManager::select(TabBarItem item) {
    // Example: with movies selected, select(movies) sends true on popToRoot, while select(search)
    // changes the selection.
    if (item == selectedItem.wrappedValue())
        popToRootEventSubject.send(true);
    else
        selectedItem.setWrappedValue(item);
}

int TabBarManager::index(TabBarItem item) const {
    const bool signedIn = m_traktManager && m_traktManager->isSignedIn();
    switch (item) {
    case TabBarItem::search:
    case TabBarItem::movies:
    case TabBarItem::tvShows:
    case TabBarItem::concerts:
        // These four always lead visibleItems(), and their raw value serves as the page index.
        return TabBarItems::rawValue(item);
    case TabBarItem::trakt:
        return signedIn ? 4 : -1;
    case TabBarItem::settings:
        // Settings follows trakt when signed in (5); otherwise it takes trakt's slot (4).
        return signedIn ? 5 : 4;
    }
    return -1;
}

void TabBarManager::observeForceFocusTabBar() {
    // The subject is shared by its copies, so the connection never reaches into a destroyed manager.
    m_observer =
        QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted,
                         [subject = forceTabBarFocusEventSubject](const QString &name, bool withEmptyObject) {
                             // Posts with a non-empty object or any other name are ignored.
                             if (withEmptyObject && name == QLatin1String(NotificationCenter::kForceFocusTabbar))
                                 subject.send(platform::Void{});
                         });
}

} // namespace tavio
