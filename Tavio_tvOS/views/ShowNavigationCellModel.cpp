/*
 * Backs one title card. At construction it takes the app's watch history and interface
 * configuration from the shared resolver, and it keeps a WatchedQuery on the title's show record
 * that is rebuilt whenever the show or the handed-in history changes. record() reads the query's
 * first result. The two menu actions write through the same service the query reads from.
 */
#include "Tavio_tvOS/views/ShowNavigationCellModel.h"

#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/DependencyManager.h"

namespace tavio {

// Each dependency is optional: without AppData only a handed-in history is used, and without
// AppState the quality stays at its fallback.
ShowNavigationCellModel::ShowNavigationCellModel(QObject *parent) : QObject(parent) {
    Resolver &resolver = Resolver::shared();
    if (resolver.contains<AppData>())
        m_appHistory = resolver.resolve<AppData>()->coreDataService.get();
    if (resolver.contains<AppState>()) {
        m_interface = resolver.resolve<AppState>()->interfaceConfiguration();
        // Connected only when a configuration was resolved, so imageQualityChanged never fires
        // without one.
        if (m_interface)
            connect(m_interface, &InterfaceConfiguration::preferedImageQualityChanged, this,
                    &ShowNavigationCellModel::imageQualityChanged);
    }
}

ShowNavigationCellModel::~ShowNavigationCellModel() = default;

WatchedDataService *ShowNavigationCellModel::service() const {
    // A handed-in history wins; QPointer turns a destroyed one into null, and the container's is
    // used again.
    return m_history ? m_history.data() : m_appHistory.data();
}

QString ShowNavigationCellModel::imageQuality() const {
    // "medium" when no configuration was resolved.
    return m_interface ? m_interface->preferedImageQualityText() : QStringLiteral("medium");
}

void ShowNavigationCellModel::setShow(const ShowItem &show) {
    // Compared by id and validity, so a new ShowItem of the same title keeps the query; an invalid
    // item and a valid one with an empty id still differ.
    if (show.id() == m_show.id() && show.isValid() == m_show.isValid())
        return;
    m_show = show;
    Q_EMIT showChanged();
    rebuildQuery();
}

void ShowNavigationCellModel::setHistory(WatchedDataService *history) {
    if (m_history == history)
        return;
    m_history = history;
    Q_EMIT historyChanged();
    rebuildQuery();
}

void ShowNavigationCellModel::rebuildQuery() {
    // The old query is destroyed first, so its signals stop before a new one is connected.
    m_query.reset();
    WatchedDataService *history = service();
    if (history && m_show.isValid()) {
        m_query =
            std::make_unique<WatchedQuery>(&history->container(), WatchedShowData::fetchRequestForId(m_show.id()));
        connect(m_query.get(), &WatchedQuery::firstChanged, this, &ShowNavigationCellModel::recordChanged);
        // Progress changes keep the same first record: follow the record itself too.
        connect(m_query.get(), &WatchedQuery::dataChanged, this, &ShowNavigationCellModel::recordChanged);
    }
    // Emitted even when no query was built, so a card that lost its show or history reads its
    // record as null.
    Q_EMIT recordChanged();
}

std::shared_ptr<WatchedShowData> ShowNavigationCellModel::recordPtr() const {
    // No query (no history or no valid show) means no record.
    return m_query ? m_query->first<WatchedShowData>() : nullptr;
}

WatchedShowData *ShowNavigationCellModel::record() const {
    return recordPtr().get();
}

void ShowNavigationCellModel::selectAsWatched() {
    WatchedDataService *history = service();
    const MirelKit::VxShow *show = m_show.show();
    if (!history || !show)
        return;
    // Fetched straight from the store rather than through record(), so a record the query has not
    // reported yet is found and reused.
    const auto fetched = history->fetchShow(show->id());
    if (!fetched.ok())
        return;
    std::shared_ptr<WatchedShowData> record = fetched.value();
    if (!record)
        record = history->createShow(show->id(), show->mediaType(), {}, 0, 0);
    if (!record)
        return;
    record->setProgress(1.0f);
    // One save commits both the creation and the progress change.
    history->save();
}

void ShowNavigationCellModel::removeWatchHistory() {
    WatchedDataService *history = service();
    const auto record = recordPtr();
    if (!history || !record)
        return;
    // deleteRecord saves by itself, so no save follows here.
    history->deleteRecord(record);
}

} // namespace tavio
