/*
 * Feeds the "Show all" wall from the catalogue; the constructor starts either the watched load or
 * the first category page. fetchWatched reads the kind's watch records from the local store, asks
 * for their titles and sets them all at once. fetchNextPage asks for the page after the last one
 * received, and received merges that page through appendPage, which also moves the threshold.
 * Answers and failures are handled on the main thread.
 */
#include "Tavio_tvOS/browse/ShowWallAllViewModel.h"

#include "Tavio_tvOS/browse/BrowseLog.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"
#include "platform/Scheduler.h"

#include <QPointer>

namespace tavio {

ShowWallAllViewModel::ShowWallAllViewModel(MirelKit::VxFilterType filterType, MenuItem menuItem, QObject *parent)
    : ShowWallViewModeling(parent), m_menuItem(menuItem), m_filterType(filterType) {
    if (m_menuItem == MenuItem::watched)
        fetchWatched();
    else
        fetchNextPage();
}

QString ShowWallAllViewModel::title() const {
    return tavio::title(m_menuItem);
}

void ShowWallAllViewModel::fetchWatched() {
    // A history that cannot be read counts as empty; the catalogue is asked all the same.
    QStringList ids;
    const auto records =
        m_appData->coreDataService->container().fetch(WatchedShowData::fetchRequestForType(m_filterType));
    if (records.ok()) {
        for (const auto &record : records.value())
            ids.append(record->id());
    }
    QPointer<ShowWallAllViewModel> weak(this);
    // Titles replace the data whole and no threshold is set, so no card on the watched wall asks
    // for more.
    m_appData->vxService->getMedia(ids, m_filterType, 1, std::nullopt)
        .receiveOn(platform::mainScheduler())
        .sink(
            [weak](const platform::Completion &completion) {
                if (weak && completion.error)
                    weak->setError(completion.error);
            },
            [weak](const QList<MirelKit::VxShow> &shows) {
                if (weak)
                    weak->setData(shows);
            })
        .store(cancelables);
}

void ShowWallAllViewModel::fetchNextPage() {
    if (m_menuItem == MenuItem::watched)
        return;
    setIsLoading(true);
    // The page after the last one received: page 1 at construction, then page 2 once page 1 has
    // arrived.
    const int page = m_fetchedPages + 1;
    // The menu item's raw value is used as the category; the watched item has already returned
    // above.
    const auto category = MirelKit::VxCategoryItem(MenuItems::rawValue(m_menuItem));
    QPointer<ShowWallAllViewModel> weak(this);
    // The page is counted and merged on the main thread, where the screen reads the same fields.
    m_appData->vxService->getShows(m_filterType, category, page, std::nullopt)
        .receiveOn(platform::mainScheduler())
        .sink(
            [weak](const platform::Completion &completion) {
                if (!weak)
                    return;
                // Loading ends on completion, whether the request failed or not, and any failure
                // is then set on the wall.
                weak->setIsLoading(false);
                if (completion.error)
                    weak->setError(completion.error);
            },
            [weak, page](const QList<MirelKit::VxShow> &shows) {
                if (weak)
                    weak->received(page, shows);
            })
        .store(cancelables);
}

void ShowWallAllViewModel::received(int page, const QList<MirelKit::VxShow> &shows) {
    // The counter takes the answer's page number instead of counting answers, so the same page
    // received twice does not advance it twice.
    m_fetchedPages = page;
    qCInfo(lcBrowse).noquote() << QStringLiteral("Recieved: %1").arg(shows.size());
    appendPage(shows);
}

} // namespace tavio
