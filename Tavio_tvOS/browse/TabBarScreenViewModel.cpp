/*
 * Drives the main screen's two tab shells. The native shell keeps its own selected tab and a tab
 * list re-read from the manager whenever the app state or the configuration signals a change. It
 * also keeps pages built on first request and cached per tab. The custom shell gets fresh row and
 * page objects from the make methods, and these follow the shared TabBarManager. On a
 * tabBarVariant change, carrySelectionOver moves the selection between the screen's own value and
 * the manager.
 */
#include "Tavio_tvOS/browse/TabBarScreenViewModel.h"

#include "Tavio_tvOS/browse/TabBarViewController.h"
#include "Tavio_tvOS/browse/TabBarViewModel.h"
#include "Tavio_tvOS/browse/TabPageFactory.h"

#include <QQmlEngine>

namespace tavio {

TabBarScreenViewModel::TabBarScreenViewModel(TabBarItem selectedTab, QObject *parent)
    : QObject(parent), m_selectedTab(selectedTab) {
    // Initial read, so nativeTabs is filled before any binding reads it.
    readNativeTabs();
    // Any published change of the shared state or of the configuration evaluates the shell again.
    connect(appState(), &AppState::activityOverlayStateChanged, this, &TabBarScreenViewModel::readNativeTabs);
    connect(appState(), &AppState::isLoggedInChanged, this, &TabBarScreenViewModel::readNativeTabs);
    InterfaceConfiguration *configuration = appState()->interfaceConfiguration();
    // Before the screen swaps the shell, so the new one starts on the tab the old one showed.
    connect(configuration, &InterfaceConfiguration::tabBarVariantChanged, this,
            &TabBarScreenViewModel::carrySelectionOver);
    for (auto signal :
         {&InterfaceConfiguration::layoutChanged, &InterfaceConfiguration::preferedImageQualityChanged,
          &InterfaceConfiguration::showDetailFanartQualityChanged, &InterfaceConfiguration::tabBarVariantChanged})
        connect(configuration, signal, this, &TabBarScreenViewModel::readNativeTabs);
}

TabBarScreenViewModel::~TabBarScreenViewModel() = default;

void TabBarScreenViewModel::setSelectedTab(int tab) {
    const auto item = TabBarItems::fromRawValue(tab);
    // Unknown raw values and the current tab change nothing and send no signal.
    if (!item || *item == m_selectedTab)
        return;
    m_selectedTab = *item;
    Q_EMIT selectedTabChanged();
}

void TabBarScreenViewModel::carrySelectionOver() {
    TabBarManager &manager = *m_appData->tabBarManager;
    // Going to the custom shell pushes the native selection into the manager only if it differs,
    // because select() on the current tab would send a pop-to-root instead; going native copies
    // the manager's selection.
    if (appState()->interfaceConfiguration()->tabBarVariant() == TabBarVariant::custom) {
        if (manager.currentSelectedItem() != m_selectedTab)
            manager.select(m_selectedTab);
    } else {
        setSelectedTab(TabBarItems::rawValue(manager.currentSelectedItem()));
    }
}

void TabBarScreenViewModel::readNativeTabs() {
    QList<TabBarItem> tabs = m_appData->tabBarManager->visibleItems();
    tabs.append(TabBarItem::settings);
    // Emits only on a real change, for example when a sign-in inserts trakt before settings.
    if (tabs == m_nativeTabs)
        return;
    m_nativeTabs = tabs;
    Q_EMIT nativeTabsChanged();
}

QVariantList TabBarScreenViewModel::nativeTabs() const {
    QVariantList values;
    for (TabBarItem tab : m_nativeTabs)
        values.append(TabBarItems::rawValue(tab));
    return values;
}

RoutedScreen *TabBarScreenViewModel::tabContent(int tab) {
    const auto item = TabBarItems::fromRawValue(tab);
    if (!item)
        return nullptr;
    // Cached pages are reused, and they stay even if their tab later leaves the list.
    if (RoutedScreen *page = m_nativePages.value(*item))
        return page;
    RoutedScreen *page =
        TabPageFactory::createViewController(*item, m_appState.pointer(), m_appData.pointer()).release();
    // Parented to this screen so they die with it; C++ ownership keeps the QML engine from
    // collecting them.
    page->setParent(this);
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    m_nativePages.insert(*item, page);
    return page;
}

TabBarViewModel *TabBarScreenViewModel::makeTabBarView(QObject *owner) {
    const auto &manager = m_appData->tabBarManager;
    // The row starts on the manager's current selection.
    return new TabBarViewModel(manager, manager->currentSelectedItem(), owner);
}

TabBarViewController *TabBarScreenViewModel::makeTabBarViewController(QObject *owner) {
    auto appState = m_appState.pointer();
    auto appData = m_appData.pointer();
    // The factory captures the shared state and data so that pages can be built later, when
    // viewDidLoad runs; the returned controller belongs to owner.
    return new TabBarViewController(
        appData->tabBarManager,
        [appState, appData](TabBarItem item) { return TabPageFactory::createViewController(item, appState, appData); },
        owner);
}

} // namespace tavio
