/*
 * Adapts the search results to a wall feed: update replaces the titles and the flag and moves the
 * threshold, and fetchNextShows forwards to the callback given at construction.
 */
#include "Tavio_tvOS/browse/ShowWallSearchViewModel.h"

namespace tavio {

ShowWallSearchViewModel::ShowWallSearchViewModel(const QList<MirelKit::VxShow> &data, bool isLoading,
                                                 std::function<void()> onFetchNextShows, QObject *parent)
    : ShowWallViewModeling(parent), m_onFetchNextShows(std::move(onFetchNextShows)) {
    update(data, isLoading);
}

void ShowWallSearchViewModel::fetchNextShows() {
    // Without a callback nothing happens.
    if (m_onFetchNextShows)
        m_onFetchNextShows();
}

void ShowWallSearchViewModel::update(const QList<MirelKit::VxShow> &data, bool isLoading) {
    setData(data);
    setIsLoading(isLoading);
    // Empty results leave no threshold, so no card asks for more.
    setTrashHoldShowId(data.isEmpty() ? std::nullopt : std::optional<QString>(data.last().id()));
}

} // namespace tavio
