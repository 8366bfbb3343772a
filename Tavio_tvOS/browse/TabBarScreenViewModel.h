#pragma once

#include "Tavio_tvOS/browse/TabBarViewController.h"
#include "Tavio_tvOS/browse/TabBarViewModel.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/core/Route.h"
#include "Tavio_tvOS/core/TabBarItem.h"

#include <QHash>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavio {

// The main screen's model: the tab shells and what they share. The preference "tabBarVariant" of
// the interface configuration chooses the shell (native or custom) and switches it live.
// - Native shell: its own selection `selectedTab` (starts at movies; the manager is not involved),
//   the tabs `nativeTabs` (the visible ones, then settings, read again whenever the shared state or
//   the configuration change) and one page per tab, `tabContent(tab)`, built the first time it is
//   asked for and kept for the life of the screen.
// - Custom shell: a new row state (makeTabBarView) and page controller (makeTabBarViewController)
//   each time the shell appears; both follow the one tab manager.
// A switch of the shell keeps the tab: the shell that appears starts on the tab the other showed.
class TabBarScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The route factory builds the tab screen's model.")
    Q_PROPERTY(tavio::AppState *appState READ appState CONSTANT)
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(QVariantList nativeTabs READ nativeTabs NOTIFY nativeTabsChanged)

public:
    explicit TabBarScreenViewModel(TabBarItem selectedTab = TabBarItem::movies, QObject *parent = nullptr);
    ~TabBarScreenViewModel() override;

    AppState *appState() const { return m_appState.pointer().get(); }
    int selectedTab() const { return TabBarItems::rawValue(m_selectedTab); }
    void setSelectedTab(int tab);
    QVariantList nativeTabs() const;

    Q_INVOKABLE tavio::RoutedScreen *tabContent(int tab);
    // Both belong to `owner` (the shell that shows them).
    Q_INVOKABLE tavio::TabBarViewModel *makeTabBarView(QObject *owner);
    Q_INVOKABLE tavio::TabBarViewController *makeTabBarViewController(QObject *owner);

Q_SIGNALS:
    void selectedTabChanged();
    void nativeTabsChanged();

private:
    Inject<AppState> m_appState;
    Inject<AppData> m_appData;
    TabBarItem m_selectedTab;
    QList<TabBarItem> m_nativeTabs;
    QHash<TabBarItem, RoutedScreen *> m_nativePages; // children of this object
    void readNativeTabs();
    void carrySelectionOver();
};

} // namespace tavio
