#pragma once

#include "Tavio_tvOS/browse/TabBarManager.h"
#include "platform/Publisher.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavio {

// The state of the custom tab bar row: the visible tabs, the selected tab as the row shows it (it
// follows the manager's selection), and the manager's requests to put the focus on the selected tab.
// A button's press, or its focus held for 0.4 s (the row's dwell), calls select().
// QML: items (TabBarItem raw values before settings), selectedItem, select(tab), symbol(tab); signal
// focusRequested(tab).
class TabBarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tab screen builds the row's state.")
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(int selectedItem READ selectedItem NOTIFY selectedItemChanged)
    Q_PROPERTY(int settingsItem READ settingsItem CONSTANT)

public:
    // The row starts at `selectedItem` and then follows the delegate's selection.
    TabBarViewModel(std::shared_ptr<TabBarViewDelegate> delegate, TabBarItem selectedItem, QObject *parent = nullptr);

    QVariantList items() const;
    int selectedItem() const { return TabBarItems::rawValue(m_selectedItem); }
    int settingsItem() const { return TabBarItems::rawValue(TabBarItem::settings); }

    Q_INVOKABLE void select(int item);
    // Reads the visible tabs again (they follow the Trakt sign-in).
    Q_INVOKABLE void refreshItems();
    Q_INVOKABLE QString symbol(int item) const;

Q_SIGNALS:
    void itemsChanged();
    void selectedItemChanged();
    // Put the focus on this tab's button (the manager was asked to focus the tab bar).
    void focusRequested(int item);

private:
    std::shared_ptr<TabBarViewDelegate> m_delegate;
    TabBarItem m_selectedItem;
    QList<TabBarItem> m_items;
    platform::CancellableSet m_cancelables;
};

} // namespace tavio
