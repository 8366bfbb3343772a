#pragma once

#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/core/Input.h"
#include "Tavio_tvOS/core/TabBarItem.h"
#include "platform/Publisher.h"

#include <QList>
#include <QMetaObject>

#include <memory>

namespace tavio {

class TraktManaging;

// What the custom tab bar row and the home rows see of the tab manager.
class TabBarViewDelegate {
public:
    virtual ~TabBarViewDelegate() = default;
    // The tabs before settings: search, movies, TV shows, concerts, and trakt while signed in.
    virtual QList<TabBarItem> visibleItems() const = 0;
    virtual TabBarItem currentSelectedItem() const = 0;
    // The selection: the current one first, every later one on a later turn of the main loop.
    virtual const platform::Publisher<TabBarItem> &selectedItemPublisher() const = 0;
    // A request to move the focus onto the selected tab's button; delivered at once.
    virtual platform::Publisher<platform::Void> forceTabBarFocusEvents() const = 0;
    virtual void select(TabBarItem item) = 0;
    virtual int index(TabBarItem item) const = 0;
};

// What the tab page controller sees of the tab manager.
class TabBarViewControllerDelegate {
public:
    virtual ~TabBarViewControllerDelegate() = default;
    virtual QList<TabBarItem> visibleItems() const = 0;
    virtual const platform::Publisher<TabBarItem> &selectedItemPublisher() const = 0;
    // One value per choice of the selected tab again: whether the return to its root is animated.
    virtual platform::Publisher<bool> popToRootEvents() const = 0;
    virtual int index(TabBarItem item) const = 0;
};

// The model of the tab shell: which tabs are visible, which one is selected, and the two events its
// pieces exchange (go back to the root of the selected tab, move the focus onto the tab bar). One for
// the whole run, made by the service container; everything runs on the main thread.
class TabBarManager final : public TabBarViewDelegate, public TabBarViewControllerDelegate {
public:
    explicit TabBarManager(std::shared_ptr<TraktManaging> traktManager);
    ~TabBarManager() override;
    TabBarManager(const TabBarManager &) = delete;
    TabBarManager &operator=(const TabBarManager &) = delete;

    const std::shared_ptr<TraktManaging> &traktManager() const { return m_traktManager; }

    // Asks the Trakt client at every call: a sign-in or sign-out changes the answer at once.
    QList<TabBarItem> visibleItems() const override;
    TabBarItem currentSelectedItem() const override { return selectedItem.wrappedValue(); }
    const platform::Publisher<TabBarItem> &selectedItemPublisher() const override {
        return selectedItem.projectedValue();
    }
    platform::Publisher<platform::Void> forceTabBarFocusEvents() const override {
        return forceTabBarFocusEventSubject.publisher();
    }
    platform::Publisher<bool> popToRootEvents() const override { return popToRootEventSubject.publisher(); }

    // The viewer chose a tab: another tab becomes the selection; the selected one again sends a
    // return to its root (animated) and leaves the selection as it is.
    void select(TabBarItem item) override;
    // The position of the tab's page among the pages built from visibleItems() then settings;
    // -1 for trakt while no one is signed in.
    int index(TabBarItem item) const override;

    platform::PassthroughSubject<bool> popToRootEventSubject;
    Input<TabBarItem> selectedItem{TabBarItem::movies};
    platform::PassthroughSubject<platform::Void> forceTabBarFocusEventSubject;

private:
    // "force-focus-tabbar" with the empty value as object moves the focus onto the tab bar.
    void observeForceFocusTabBar();

    std::shared_ptr<TraktManaging> m_traktManager;
    QMetaObject::Connection m_observer;
};

} // namespace tavio

TAVIO_INJECTABLE(tavio::TabBarManager, "Tavio_tvOS.TabBarManager")
