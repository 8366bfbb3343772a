/*
 * Builds the custom shell's pages on the first viewDidLoad, then mirrors the tab manager.
 * Selection updates set selectedIndex, and pop-to-root events are re-emitted as a signal. m_pages
 * follows the order of m_tabs, so an index means the same tab in pageTabs, page() and
 * hasNavigation(). Both subscriptions live in m_cancelables.
 */
#include "Tavio_tvOS/browse/TabBarViewController.h"

#include "Tavio_tvOS/browse/TabPageFactory.h"
#include "platform/Scheduler.h"

#include <QPointer>
#include <QQmlEngine>

namespace tavio {

TabBarViewController::TabBarViewController(std::shared_ptr<TabBarViewControllerDelegate> delegate, PageFactory createVC,
                                           QObject *parent)
    : QObject(parent), m_delegate(std::move(delegate)), m_createVC(std::move(createVC)) {}

TabBarViewController::~TabBarViewController() = default;

void TabBarViewController::viewDidLoad() {
    // A second run would duplicate the pages and subscriptions.
    if (m_loaded)
        return;
    m_loaded = true;
    m_tabs = m_delegate->visibleItems();
    m_tabs.append(TabBarItem::settings);
    for (TabBarItem tab : std::as_const(m_tabs)) {
        m_pages.push_back(m_createVC(tab));
        // The unique_ptr owns each page; C++ ownership stops QML from deleting it.
        QQmlEngine::setObjectOwnership(m_pages.back().get(), QQmlEngine::CppOwnership);
    }
    Q_EMIT pagesChanged();

    // Values arrive later through the main scheduler, so each sink checks that the controller
    // still exists.
    QPointer<TabBarViewController> weak(this);
    m_delegate->selectedItemPublisher()
        .receiveOn(platform::mainScheduler())
        .sink([weak](TabBarItem item) {
            if (!weak)
                return;
            // The pages are the ones built above; a tab without one leaves the shown page.
            if (const qsizetype index = weak->m_tabs.indexOf(item); index >= 0)
                weak->setSelectedIndex(int(index));
        })
        .store(m_cancelables);
    m_delegate->popToRootEvents()
        .receiveOn(platform::mainScheduler())
        .sink([weak](bool animated) {
            if (weak)
                Q_EMIT weak->popToRoot(animated);
        })
        .store(m_cancelables);
}

QVariantList TabBarViewController::pageTabs() const {
    QVariantList values;
    for (TabBarItem tab : m_tabs)
        values.append(TabBarItems::rawValue(tab));
    return values;
}

RoutedScreen *TabBarViewController::page(int index) const {
    // An out-of-range index gives nullptr.
    return index >= 0 && index < int(m_pages.size()) ? m_pages.at(index).get() : nullptr;
}

bool TabBarViewController::hasNavigation(int index) const {
    return index >= 0 && index < m_tabs.size() && TabPageFactory::hasNavigation(m_tabs.at(index));
}

void TabBarViewController::setSelectedIndex(int index) {
    // Signals only on a change.
    if (m_selectedIndex == index)
        return;
    m_selectedIndex = index;
    Q_EMIT selectedIndexChanged();
}

} // namespace tavio
