/*
 * Loads the home rows of one tab. Each section gets a ShowsModel up front. Category rows are
 * filled page by page through fetchPage and apply, and the watched row through fetchWatched from
 * the watch records' ids. The screen's rowAppeared, cardAppeared and pageAppeared decide when a
 * request goes out; m_loading, m_fetchedPages and the per-section threshold ids are the shared
 * state they consult. Answers and failures are handled on the main thread, and failures flow from
 * errorSubject to present, which drives errorMessage.
 */
#include "Tavio_tvOS/browse/ShowListViewModel.h"

#include "Tavio_tvOS/browse/HomeRowsPreload.h"
#include "Tavio_tvOS/watch_history/WatchedQuery.h"
#include "platform/Scheduler.h"

namespace tavio {

namespace {
// A row's category: MenuItem and VxCategoryItem share their first seven cases; watched has none.
std::optional<MirelKit::VxCategoryItem> categoryOf(MenuItem section) {
    // Any raw value past genre's has no category and gives none, which makes fetchPage do nothing
    // for that section.
    const int position = MenuItems::rawValue(section);
    if (position > int(MirelKit::VxCategoryItem::genre))
        return std::nullopt;
    return MirelKit::VxCategoryItem(position);
}
} // namespace

ShowListViewModel::ShowListViewModel(QString title, std::shared_ptr<AppState> appState, MirelKit::VxFilterType type,
                                     WatchedQuery *watchedHistoryResult, QObject *parent)
    : QObject(parent),
      m_title(std::move(title)), m_sections{MenuItem::watched,     MenuItem::trending, MenuItem::popular,
                                            MenuItem::mostWatched, MenuItem::news,     MenuItem::lastAdded,
                                            MenuItem::dubbed},
      m_layout(appState->interfaceConfiguration()->layout()), m_type(type), m_appState(std::move(appState)),
      m_watchedHistoryResult(watchedHistoryResult) {
    // Every section gets its model now, so rowModel can hand QML a model before any page arrives.
    for (MenuItem section : std::as_const(m_sections))
        m_data.insert(section, new ShowsModel(this));
    bindLayout();

    // The screen's part: failures become the one presented error, and every change of the watch
    // records (one added, removed or moved) reloads the watched row.
    QPointer<ShowListViewModel> weak(this);
    errorPublisher()
        .sink([weak](const platform::Error &error) {
            if (weak)
                weak->present(error);
        })
        .store(cancelables);
    if (m_watchedHistoryResult) {
        // The connection is tied to this object, so Qt ends it when this model is destroyed; that
        // is why the lambda can use this without a weak pointer.
        connect(m_watchedHistoryResult, &WatchedQuery::recordsChanged, this,
                [this] { fetchWatched(m_watchedHistoryResult->ids()); });
    }
}

ShowListViewModel::~ShowListViewModel() = default;

QList<MirelKit::VxShow> ShowListViewModel::shows(MenuItem section) const {
    const ShowsModel *row = m_data.value(section);
    return row ? row->shows() : QList<MirelKit::VxShow>();
}

platform::Publisher<platform::Error> ShowListViewModel::errorPublisher() const {
    return errorSubject.publisher().receiveOn(platform::mainScheduler());
}

void ShowListViewModel::fetchPage(MenuItem section) {
    const std::optional<MirelKit::VxCategoryItem> category = categoryOf(section);
    if (!category || m_loading.contains(section))
        return;
    // A row that never received a page asks for page 1; apply advances the counter, so after the
    // first answer the next call asks for page 2.
    const int page = m_fetchedPages.value(section, 1);
    // Marked before the request goes out, so every further call for this row returns at once until
    // the completion handler removes the mark.
    m_loading.insert(section);
    QPointer<ShowListViewModel> weak(this);
    const auto errors = errorSubject;
    // The first page may have been asked for as the app started.
    HomeRowsPreload *preload = page == 1 ? m_appData->homeRowsPreload.get() : nullptr;
    const auto preloaded = preload ? preload->take(m_type, *category) : std::nullopt;
    preloaded.value_or(m_vxService->getShows(m_type, *category, page, std::nullopt))
        .catchError([errors](const platform::Error &error) {
            errors.send(error);
            return platform::Empty<QList<MirelKit::VxShow>>();
        })
        .receiveOn(platform::mainScheduler())
        .sink(
            [weak, section](const platform::Completion &) {
                // The mark is removed on completion whether or not a page arrived, so a row whose
                // request failed can ask again.
                if (weak)
                    weak->m_loading.remove(section);
            },
            [weak, section](const QList<MirelKit::VxShow> &shows) {
                if (weak)
                    weak->apply(section, shows);
            })
        .store(cancelables);
}

void ShowListViewModel::apply(MenuItem section, const QList<MirelKit::VxShow> &page) {
    // The counter becomes the next page to ask for: a first answer takes it from the default 1 to
    // 2.
    m_fetchedPages.insert(section, m_fetchedPages.value(section, 1) + 1);
    // The threshold is the 11th title from the end of a page of more than 10; in a page of 20 that
    // is index 9. A shorter page leaves the previous threshold in place.
    if (page.size() > 10)
        m_trasholdShowsIds.insert(section, page.at(page.size() - 11).id());
    setShows(section, shows(section) + page);
}

void ShowListViewModel::fetchWatched(const QStringList &ids) {
    if (ids == m_watchedIds && m_watchedLoading)
        return; // the answer for these ids is on the way
    // Answers may come in any order; one for an earlier list of ids would put back a stale row.
    const quint64 request = ++m_watchedRequest;
    m_watchedIds = ids;
    // The flag is set only when a request goes out; an empty list clears the row at once.
    m_watchedLoading = !ids.isEmpty();
    if (ids.isEmpty()) {
        setShows(MenuItem::watched, {});
        return;
    }
    QPointer<ShowListViewModel> weak(this);
    const auto errors = errorSubject;
    m_vxService->getMedia(ids, m_type, 1, std::nullopt)
        .catchError([errors](const platform::Error &error) {
            errors.send(error);
            return platform::Empty<QList<MirelKit::VxShow>>();
        })
        .receiveOn(platform::mainScheduler())
        .sink(
            [weak, request](const platform::Completion &) {
                // Only the latest request may clear the flag or fill the row. For example, with
                // requests 1 and 2 both out, an answer to request 1 that arrives last is dropped.
                if (weak && weak->m_watchedRequest == request)
                    weak->m_watchedLoading = false;
            },
            [weak, request](const QList<MirelKit::VxShow> &shows) {
                if (weak && weak->m_watchedRequest == request)
                    weak->setShows(MenuItem::watched, shows);
            })
        .store(cancelables);
}

void ShowListViewModel::bindLayout() {
    // The configuration tells its observers on the main thread; the change reaches the rows on a
    // later turn, as a published value delivered on the main queue would.
    connect(
        m_appState->interfaceConfiguration(), &InterfaceConfiguration::layoutChanged, this,
        [this] {
            const ShowListLayout next = m_appState->interfaceConfiguration()->layout();
            // An unchanged layout emits nothing.
            if (next == m_layout)
                return;
            m_layout = next;
            Q_EMIT layoutChanged();
        },
        Qt::QueuedConnection);
}

void ShowListViewModel::setShows(MenuItem section, const QList<MirelKit::VxShow> &shows) {
    if (ShowsModel *row = m_data.value(section))
        row->setShows(shows);
}

void ShowListViewModel::rowAppeared(int section) {
    // A raw value that names no menu item is ignored.
    const std::optional<MenuItem> item = MenuItems::fromRawValue(section);
    if (!item)
        return;
    if (*item != MenuItem::watched)
        fetchPage(*item);
    else if (m_watchedHistoryResult)
        fetchWatched(m_watchedHistoryResult->ids());
}

void ShowListViewModel::pageAppeared() {
    // Rows still without titles (their requests failed, say) ask again, once per appearance.
    for (MenuItem section : std::as_const(m_sections)) {
        if (!shows(section).isEmpty())
            continue;
        if (section != MenuItem::watched)
            fetchPage(section);
        else if (m_watchedHistoryResult && m_watchedHistoryResult->count() > 0)
            fetchWatched(m_watchedHistoryResult->ids());
    }
}

void ShowListViewModel::cardAppeared(int section, const QString &showId) {
    const std::optional<MenuItem> item = MenuItems::fromRawValue(section);
    if (!item)
        return;
    const auto it = m_trasholdShowsIds.constFind(*item);
    // Only this row's threshold card asks for the next page, and fetchPage ignores the call while
    // that row's page is loading.
    if (it != m_trasholdShowsIds.cend() && *it == showId)
        fetchPage(*item);
}

ShowsModel *ShowListViewModel::rowModel(int section) const {
    const std::optional<MenuItem> item = MenuItems::fromRawValue(section);
    return item ? m_data.value(*item) : nullptr;
}

void ShowListViewModel::present(const platform::Error &error) {
    // A new failure replaces any failure already presented.
    m_presentedError = error;
    Q_EMIT presentedErrorChanged();
}

void ShowListViewModel::clearError() {
    // With nothing presented there is nothing to clear and no signal.
    if (!m_presentedError)
        return;
    m_presentedError.reset();
    Q_EMIT presentedErrorChanged();
}

QVariantList ShowListViewModel::sectionValues() const {
    QVariantList values;
    // The values follow the order of m_sections, with watched first.
    for (MenuItem section : m_sections)
        values.append(MenuItems::rawValue(section));
    return values;
}

QString ShowListViewModel::layoutText() const {
    // The stored raw text, "fanart" or "poster".
    return MirelKit::rawValue(m_layout);
}

} // namespace tavio
