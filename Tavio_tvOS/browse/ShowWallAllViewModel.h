#pragma once

#include "MirelKit/VxFilterModel.h"
#include "Tavio_tvOS/browse/ShowWallViewModeling.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/core/MenuItem.h"
#include "platform/Publisher.h"

namespace tavio {

// The "Show all" wall of a home row: every title of one category for one kind of title, page by page
// without duplicates; or, for the watched category, the titles of that kind the viewer has watch
// records for, loaded once. The first page is asked for at construction.
class ShowWallAllViewModel : public ShowWallViewModeling {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The route factory builds the wall's model.")

public:
    ShowWallAllViewModel(MirelKit::VxFilterType filterType, MenuItem menuItem, QObject *parent = nullptr);

    QString title() const override;
    MenuItem menuItem() const { return m_menuItem; }
    MirelKit::VxFilterType filterType() const { return m_filterType; }
    // The number of the last page received.
    int fetchedPages() const { return m_fetchedPages; }

    void fetchNextShows() override { fetchNextPage(); }

    platform::CancellableSet cancelables;

protected:
    // The watched wall: the titles of the watch records of the kind, newest first.
    virtual void fetchWatched();
    // The next page of the category; nothing for the watched wall.
    virtual void fetchNextPage();

private:
    void received(int page, const QList<MirelKit::VxShow> &shows);

    Inject<AppData> m_appData;
    MenuItem m_menuItem;
    MirelKit::VxFilterType m_filterType;
    int m_fetchedPages = 0;
};

} // namespace tavio
