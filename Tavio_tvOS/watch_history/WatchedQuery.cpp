/*
 * Keeps a list model in step with one fetch request. refresh() reads the full result once and
 * reconciles the rows with it. After that, each store change arrives through apply(), which
 * inserts, removes, moves or refreshes single rows, so views keep their delegates. Both paths end
 * in notify(), which compares the count and the first record with their earlier values before
 * signalling.
 */
#include "Tavio_tvOS/watch_history/WatchedQuery.h"

#include "Tavio_tvOS/watch_history/WatchHistoryLog.h"
#include "Tavio_tvOS/watch_history/WatchedEpisodeData.h"
#include "Tavio_tvOS/watch_history/WatchedSeasonData.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"
#include "Tavio_tvOS/watch_history/WatchedStore.h"

namespace tavio {

using Kind = WatchedEntity::Kind;

// Connected before the first read, so a change announced during refresh is not missed.
WatchedQuery::WatchedQuery(WatchedStore *store, const WatchedFetchSpec &request, QObject *parent)
    : QAbstractListModel(parent), m_store(store), m_request(request) {
    if (m_store)
        connect(m_store, &WatchedStore::changed, this, &WatchedQuery::apply);
    refresh();
}

WatchedQuery::~WatchedQuery() = default;

QStringList WatchedQuery::ids() const {
    QStringList ids;
    ids.reserve(m_records.size());
    for (const auto &record : m_records)
        ids.append(record->id());
    return ids;
}

void WatchedQuery::refresh() {
    if (!m_store)
        return;
    auto result = m_store->fetchEntities(m_request);
    if (!result.ok()) {
        // Keep what is shown; the next change notification tries again.
        qCWarning(lcWatchHistory) << "a live watch-history query failed:" << result.error().description();
        return;
    }
    const auto &next = result.value();
    // Every fetched record counts as touched, so after a refresh every row reports dataChanged,
    // not only the rows that moved.
    QSet<const WatchedEntity *> touched;
    for (const auto &record : next)
        touched.insert(record.get());
    setRecords(next, touched);
}

void WatchedQuery::apply(const WatchedChanges &changes) {
    if (changes.everythingDeleted) {
        // Nothing is left, saved or not: empty at once, without a read that could fail.
        setRecords({}, {});
        return;
    }
    // Applied record by record rather than by re-reading and re-sorting: a save then costs a scan
    // of the rows, even for a list of the whole history.
    const int oldCount = count();
    // Compared by address in notify() to decide whether firstChanged is due.
    const WatchedEntity *oldFirst = firstObject();
    bool structural = false;
    // Linear scan by address; records are unique objects, so at most one row matches.
    const auto changedRow = [this](const WatchedEntity *record) {
        for (int row = 0; row < count(); ++row) {
            if (m_records.at(row).get() == record) {
                Q_EMIT dataChanged(index(row), index(row));
                return;
            }
        }
    };
    // A season's progress follows its episodes.
    const auto touchesSeason = [&](const std::shared_ptr<WatchedEntity> &record) {
        // Only a season list cares about episodes. Returning true stops the episode from being
        // handled as a row of this list.
        if (record->kind() != Kind::Episode || m_request.entity != Kind::Season)
            return false;
        if (const auto season = static_cast<const WatchedEpisodeData &>(*record).season())
            changedRow(season.get());
        return true;
    };
    const auto remove = [&](qsizetype row) {
        beginRemoveRows({}, int(row), int(row));
        m_records.removeAt(row);
        endRemoveRows();
        structural = true;
    };
    for (const auto &record : changes.deleted) {
        // The season's row is refreshed first, even for a deleted episode, whose cached season
        // link still resolves.
        if (const auto row = m_records.indexOf(record); !touchesSeason(record) && row >= 0)
            remove(row);
    }
    // Handles inserted and updated records alike. A record that stops matching leaves the list,
    // one that starts matching enters at its sorted place, and one still matching may move.
    const auto consider = [&](const std::shared_ptr<WatchedEntity> &record) {
        if (touchesSeason(record) || record->kind() != m_request.entity)
            return;
        const bool matches = m_request.matches(*record);
        const auto row = m_records.indexOf(record);
        if (!matches) {
            if (row >= 0)
                remove(row);
            return;
        }
        if (row < 0) {
            const int at = insertionRow(*record, -1);
            beginInsertRows({}, at, at);
            m_records.insert(at, record);
            endInsertRows();
            structural = true;
            return;
        }
        const int at = insertionRow(*record, int(row));
        if (at != row) {
            // Qt counts the destination before the move, so moving down needs one past the target.
            // For example, row 2 moving to 5 passes 6, while QList::move(2, 5) takes the final
            // index.
            beginMoveRows({}, int(row), int(row), {}, at > row ? at + 1 : at);
            m_records.move(row, at);
            endMoveRows();
            structural = true;
        }
        // Sent even when the row did not move, since its values changed.
        Q_EMIT dataChanged(index(at), index(at));
    };
    for (const auto &record : changes.inserted)
        consider(record);
    for (const auto &record : changes.updated)
        consider(record);
    notify(oldCount, oldFirst, structural);
}

int WatchedQuery::insertionRow(const WatchedEntity &record, int currentRow) const {
    // An unsorted list keeps a record where it is, or appends a new one, matching the store's row
    // order for newly numbered records.
    if (!m_request.newestFirst)
        return currentRow >= 0 ? currentRow : count();
    // The row it takes among the others, newest first, after those of the same instant.
    int low = 0;
    // The record's own row is left out of the search range.
    int high = count() - (currentRow >= 0 ? 1 : 0);
    // Index i reads the list as if currentRow were removed. With currentRow 1, i = 1 reads row 2.
    const auto at = [&](int i) { return m_records.at(currentRow >= 0 && i >= currentRow ? i + 1 : i).get(); };
    while (low < high) {
        const int mid = (low + high) / 2;
        // Using >= places a record after others of the same instant. With instants [10, 8, 8, 5]
        // and a new 8, the search ends at 3.
        if (at(mid)->lastUpdated() >= record.lastUpdated())
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void WatchedQuery::notify(int oldCount, const WatchedEntity *oldFirst, bool structural) {
    if (count() != oldCount)
        Q_EMIT countChanged();
    if (firstObject() != oldFirst)
        Q_EMIT firstChanged();
    if (structural)
        Q_EMIT recordsChanged();
}

void WatchedQuery::setRecords(const QList<std::shared_ptr<WatchedEntity>> &next,
                              const QSet<const WatchedEntity *> &touched) {
    const int oldCount = count();
    const WatchedEntity *oldFirst = firstObject();
    QSet<const WatchedEntity *> wanted;
    for (const auto &record : next)
        wanted.insert(record.get());

    bool structural = false;
    // Removing from the end keeps the indices of rows not yet visited valid.
    for (auto row = m_records.size() - 1; row >= 0; --row) {
        if (wanted.contains(m_records.at(row).get()))
            continue;
        beginRemoveRows({}, int(row), int(row));
        m_records.removeAt(row);
        endRemoveRows();
        structural = true;
    }
    // After the removals, every remaining row is wanted. Each target row is filled by moving a
    // later copy up or inserting a new one, so the list ends equal to next.
    for (int row = 0; row < next.size(); ++row) {
        if (row < m_records.size() && m_records.at(row) == next.at(row))
            continue;
        qsizetype from = -1;
        for (auto later = row + 1; later < m_records.size(); ++later) {
            if (m_records.at(later) == next.at(row)) {
                from = later;
                break;
            }
        }
        if (from >= 0) {
            beginMoveRows({}, int(from), int(from), {}, row);
            m_records.move(from, row);
            endMoveRows();
        } else {
            beginInsertRows({}, row, row);
            m_records.insert(row, next.at(row));
            endInsertRows();
        }
        structural = true;
    }
    for (int row = 0; row < m_records.size(); ++row) {
        if (touched.contains(m_records.at(row).get()))
            Q_EMIT dataChanged(index(row), index(row));
    }
    notify(oldCount, oldFirst, structural);
}

int WatchedQuery::rowCount(const QModelIndex &parent) const {
    // A flat list: only the invalid root index has rows.
    return parent.isValid() ? 0 : count();
}

QVariant WatchedQuery::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const WatchedEntity *record = m_records.at(index.row()).get();
    const auto *show = record->kind() == Kind::Show ? static_cast<const WatchedShowData *>(record) : nullptr;
    const auto *season = record->kind() == Kind::Season ? static_cast<const WatchedSeasonData *>(record) : nullptr;
    const auto *episode = record->kind() == Kind::Episode ? static_cast<const WatchedEpisodeData *>(record) : nullptr;
    switch (role) {
    case RecordRole:
        // QVariant carries a non-const QObject pointer, hence the cast; QML receives the record
        // object itself.
        return QVariant::fromValue(const_cast<QObject *>(static_cast<const QObject *>(record)));
    case Qt::DisplayRole:
    case RecordIdRole:
        return record->id();
    case ProgressRole:
        return record->progress();
    case IsWatchedRole:
        return record->isWatched();
    case LastUpdatedRole:
        return record->lastUpdated();
    case TypeRole:
        // A role that does not apply to the record's kind yields an invalid QVariant.
        return show ? QVariant(show->type()) : QVariant();
    case NumberRole:
        return season ? QVariant(season->number()) : episode ? QVariant(episode->number()) : QVariant();
    case TimeRole:
        return show ? QVariant(show->time()) : episode ? QVariant(episode->time()) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> WatchedQuery::roleNames() const {
    return {
        {RecordRole, "record"},           {RecordIdRole, "recordId"},
        {ProgressRole, "progress"},       {IsWatchedRole, "isWatched"},
        {LastUpdatedRole, "lastUpdated"}, {TypeRole, "type"},
        {NumberRole, "number"},           {TimeRole, "time"},
    };
}

} // namespace tavio
