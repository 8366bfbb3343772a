/*
 * Keeps the custom row's state in step with its delegate. The constructor subscribes to the
 * selection and to focus requests and stores both in m_cancelables. select() forwards raw tab
 * values to the delegate, and refreshItems() re-reads the visible list when QML asks.
 */
#include "Tavio_tvOS/browse/TabBarViewModel.h"

#include "Tavio_tvOS/browse/TabPageFactory.h"

#include <QPointer>

namespace tavio {

TabBarViewModel::TabBarViewModel(std::shared_ptr<TabBarViewDelegate> delegate, TabBarItem selectedItem, QObject *parent)
    : QObject(parent), m_delegate(std::move(delegate)), m_selectedItem(selectedItem),
      m_items(m_delegate->visibleItems()) {
    QPointer<TabBarViewModel> weak(this);
    m_delegate->selectedItemPublisher()
        .sink([weak](TabBarItem item) {
            // The first value is the current selection; it is dropped when it matches the starting
            // tab.
            if (!weak || weak->m_selectedItem == item)
                return;
            weak->m_selectedItem = item;
            Q_EMIT weak->selectedItemChanged();
        })
        .store(m_cancelables);
    // Delivered at once, on the thread of the request (the main thread).
    m_delegate->forceTabBarFocusEvents()
        .sink([weak](platform::Void) {
            if (weak)
                Q_EMIT weak->focusRequested(TabBarItems::rawValue(weak->m_delegate->currentSelectedItem()));
        })
        .store(m_cancelables);
}

QVariantList TabBarViewModel::items() const {
    QVariantList values;
    for (TabBarItem item : m_items)
        values.append(TabBarItems::rawValue(item));
    return values;
}

void TabBarViewModel::select(int item) {
    // Raw values that map to no tab are ignored.
    if (const auto tab = TabBarItems::fromRawValue(item))
        m_delegate->select(*tab);
}

void TabBarViewModel::refreshItems() {
    const QList<TabBarItem> items = m_delegate->visibleItems();
    // Emits only when the list differs, for example after a Trakt sign-in or sign-out.
    if (items == m_items)
        return;
    m_items = items;
    Q_EMIT itemsChanged();
}

QString TabBarViewModel::symbol(int item) const {
    const auto tab = TabBarItems::fromRawValue(item);
    return tab ? TabPageFactory::symbol(*tab) : QString();
}

} // namespace tavio
