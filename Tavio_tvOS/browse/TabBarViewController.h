#pragma once

#include "Tavio_tvOS/browse/TabBarManager.h"
#include "Tavio_tvOS/core/Route.h"
#include "platform/Publisher.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace tavio {

// The page half of the custom tab shell: one page per tab (the visible tabs, then settings), built
// once when the view loads, the page of the manager's selected tab shown, and the selected page sent
// back to its root when the manager asks. A tab chosen later that has no page (trakt after a sign-in
// that came after the load) keeps the page that is shown.
// QML: call viewDidLoad() once; pageTabs, page(i), hasNavigation(i), selectedIndex; signal popToRoot.
class TabBarViewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tab screen builds the page controller.")
    Q_PROPERTY(QVariantList pageTabs READ pageTabs NOTIFY pagesChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)

public:
    using PageFactory = std::function<std::unique_ptr<RoutedScreen>(TabBarItem)>;

    // Builds no page yet.
    TabBarViewController(std::shared_ptr<TabBarViewControllerDelegate> delegate, PageFactory createVC,
                         QObject *parent = nullptr);
    ~TabBarViewController() override;

    // Builds the pages and follows the manager; only the first call does anything.
    Q_INVOKABLE void viewDidLoad();

    QVariantList pageTabs() const;
    Q_INVOKABLE tavio::RoutedScreen *page(int index) const;
    Q_INVOKABLE bool hasNavigation(int index) const;
    int selectedIndex() const { return m_selectedIndex; }
    int pageCount() const { return int(m_pages.size()); }

Q_SIGNALS:
    void pagesChanged();
    void selectedIndexChanged();
    // Send the selected page's navigation stack back to its root.
    void popToRoot(bool animated);

private:
    void setSelectedIndex(int index);

    std::shared_ptr<TabBarViewControllerDelegate> m_delegate;
    PageFactory m_createVC;
    QList<TabBarItem> m_tabs;
    std::vector<std::unique_ptr<RoutedScreen>> m_pages;
    int m_selectedIndex = 0;
    bool m_loaded = false;
    platform::CancellableSet m_cancelables;
};

} // namespace tavio
