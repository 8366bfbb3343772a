#pragma once

#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/core/Input.h"
#include "Tavio_tvOS/core/TabBarItem.h"
#include "platform/Publisher.h"

#include <QMetaObject>

#include <memory>

namespace tavio {

class TraktManaging;

// The model of the tab shell: the selected tab and the events its pieces exchange (go back to a
// tab's root, move the focus onto the tab bar, reset the focus). One for the whole run, made by the
// service container.
class TabBarManager {
public:
    explicit TabBarManager(std::shared_ptr<TraktManaging> traktManager);
    ~TabBarManager();
    TabBarManager(const TabBarManager &) = delete;
    TabBarManager &operator=(const TabBarManager &) = delete;

    const std::shared_ptr<TraktManaging> &traktManager() const { return m_traktManager; }

    platform::PassthroughSubject<bool> popToRootEventSubject;
    platform::PassthroughSubject<platform::Void> forceTabBarFocusEventSubject;
    platform::PassthroughSubject<platform::Void> resetFocusEventSubject;
    Input<TabBarItem> selectedItem{TabBarItem::movies};
    platform::CancellableSet cancelables;

private:
    // "force-focus-tabbar" with the empty value as object moves the focus onto the tab bar.
    void observeForceFocusTabBar();

    std::shared_ptr<TraktManaging> m_traktManager;
    QMetaObject::Connection m_observer;
};

} // namespace tavio

TAVIO_INJECTABLE(tavio::TabBarManager, "Tavio_tvOS.TabBarManager")
