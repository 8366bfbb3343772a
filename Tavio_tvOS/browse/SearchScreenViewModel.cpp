/*
 * Drives the search tab. setSearchText feeds a current-value subject, and bind throttles it into
 * page-1 fetches. fetch sends a search whose answer is handled on the main thread, and received
 * merges it into m_data. setData and setIsLoading mirror m_data and the loading flag into the wall
 * feed. The wall calls back through fetchNextPage for the following page, so it is built before
 * bind() runs, because every fetch writes to it.
 */
#include "Tavio_tvOS/browse/SearchScreenViewModel.h"

#include "Tavio_tvOS/browse/BrowseLog.h"

#include <QPointer>

namespace tavio {

SearchScreenViewModel::SearchScreenViewModel(platform::Scheduler &throttleScheduler, QObject *parent)
    : QObject(parent), m_throttleScheduler(throttleScheduler) {
    // The wall's callback goes through a QPointer, so a call after this model is destroyed does
    // nothing.
    QPointer<SearchScreenViewModel> weak(this);
    m_wall = new ShowWallSearchViewModel(
        {}, false,
        [weak] {
            if (weak)
                weak->fetchNextPage();
        },
        this);
    bind();
}

void SearchScreenViewModel::setSearchText(const QString &text) {
    // An unchanged text sends nothing and emits no change signal.
    if (text == m_searchText.value())
        return;
    m_searchText.send(text);
    Q_EMIT searchTextChanged();
}

void SearchScreenViewModel::bind() {
    QPointer<SearchScreenViewModel> weak(this);
    m_searchText.publisher()
        .removeDuplicates()
        .throttle(std::chrono::seconds(1), m_throttleScheduler, true)
        .sink([weak](const QString &text) {
            if (weak)
                weak->fetch(text, 1);
        })
        .store(cancelables);
}

void SearchScreenViewModel::fetch(const QString &text, int page) {
    // An empty text clears the results without a request and leaves isLoading and pagesFetched as
    // they are.
    if (text.isEmpty()) {
        setData({});
        return;
    }
    qCInfo(lcBrowse).noquote() << QStringLiteral("Fetching page: %1").arg(page);
    const MirelKit::VxFilterModel filter = MirelKit::VxFilterModel::allFillter(text, 12, page);
    setIsLoading(true);
    QPointer<SearchScreenViewModel> weak(this);
    // Everything about the answer happens on the main thread, where the text and results change.
    m_vxService->search(filter)
        .receiveOn(platform::mainScheduler())
        .sink(
            [weak](const platform::Completion &completion) {
                if (!weak)
                    return;
                if (completion.error)
                    weak->errorSubject.send(*completion.error);
                // Loading ends on completion, whether or not the request failed; any failure is
                // sent first.
                weak->setIsLoading(false);
            },
            [weak, text, page](const QList<MirelKit::VxShow> &shows) {
                if (weak)
                    weak->received(text, page, shows);
            })
        .store(cancelables);
}

void SearchScreenViewModel::received(const QString &text, int page, const QList<MirelKit::VxShow> &shows) {
    qCInfo(lcBrowse).noquote() << QStringLiteral("Received: %1").arg(shows.size());
    // An answer for an older text would replace newer results, or refill a cleared field.
    if (text != searchText())
        return;
    // Page 1 replaces the results; a later page is appended and the whole list deduplicated, first
    // occurrence kept. For example, results [a, b] with page 2 [b, c] become [a, b, c].
    setData(ShowWallViewModeling::mergedWithoutDuplicates(page == 1 ? shows : m_data + shows));
    // pagesFetched holds the number of the last page received, so fetchNextPage asks for the one
    // after it; the same page number again emits nothing.
    if (m_pagesFetched != page) {
        m_pagesFetched = page;
        Q_EMIT pagesFetchedChanged();
    }
}

void SearchScreenViewModel::setData(const QList<MirelKit::VxShow> &data) {
    m_data = data;
    // Both setters push the results and the flag to the wall, which also moves its threshold to
    // the last result.
    m_wall->update(m_data, m_isLoading);
}

void SearchScreenViewModel::setIsLoading(bool value) {
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    m_wall->update(m_data, m_isLoading);
    Q_EMIT isLoadingChanged();
}

} // namespace tavio
