/*
 * Holds the state shared by the wall feeds: the titles in a ShowsModel owned as a child, the
 * threshold id, the failure and the loading flag. Subclasses feed pages through appendPage.
 * cellAppeared compares each card with the threshold and calls the subclass's fetchNextShows.
 */
#include "Tavio_tvOS/browse/ShowWallViewModeling.h"

#include <QSet>

namespace tavio {

ShowWallViewModeling::ShowWallViewModeling(QObject *parent) : QObject(parent), m_shows(new ShowsModel(this)) {}

void ShowWallViewModeling::setError(std::optional<platform::Error> error) {
    // Clearing when no failure is held emits nothing; setting a failure always emits, even when it
    // is the same one.
    if (!error && !m_error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void ShowWallViewModeling::setIsLoading(bool value) {
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void ShowWallViewModeling::appendPage(const QList<MirelKit::VxShow> &page) {
    // The threshold comes from the page alone, before the merge; a page of 20 puts it on that
    // page's 10th title.
    m_trashHoldShowId = thresholdAfter(page, m_trashHoldShowId);
    setData(mergedWithoutDuplicates(data() + page));
}

void ShowWallViewModeling::cellAppeared(const QString &showId) {
    if (m_trashHoldShowId && *m_trashHoldShowId == showId)
        fetchNextShows();
}

std::optional<QString> ShowWallViewModeling::thresholdAfter(const QList<MirelKit::VxShow> &page,
                                                            const std::optional<QString> &previous) {
    if (page.size() > 10)
        return page.at(page.size() - 11).id();
    return previous;
}

QList<MirelKit::VxShow> ShowWallViewModeling::mergedWithoutDuplicates(const QList<MirelKit::VxShow> &shows) {
    QList<MirelKit::VxShow> kept;
    kept.reserve(shows.size());
    QSet<QString> seen;
    for (const MirelKit::VxShow &show : shows) {
        // The first occurrence of an id is kept and the order is preserved.
        if (!seen.contains(show.id())) {
            seen.insert(show.id());
            kept.append(show);
        }
    }
    return kept;
}

} // namespace tavio
