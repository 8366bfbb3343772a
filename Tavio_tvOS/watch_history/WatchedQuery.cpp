#include "Tavio_tvOS/watch_history/WatchedQuery.h"

#include "Tavio_tvOS/watch_history/WatchHistoryLog.h"
#include "Tavio_tvOS/watch_history/WatchedEpisodeData.h"
#include "Tavio_tvOS/watch_history/WatchedSeasonData.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"
#include "Tavio_tvOS/watch_history/WatchedStore.h"

#include <algorithm>

namespace tavio {

using Kind = WatchedEntity::Kind;

namespace {

void sortNewestFirst(QList<std::shared_ptr<WatchedEntity>> &records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const auto &a, const auto &b) { return a->lastUpdated() > b->lastUpdated(); });
}

} // namespace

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
    QSet<const WatchedEntity *> touched;
    for (const auto &record : next)
        touched.insert(record.get());
    setRecords(next, touched);
}

void WatchedQuery::apply(const WatchedChanges &changes) {
    if (changes.everythingDeleted) {
        refresh();
        return;
    }
    QList<std::shared_ptr<WatchedEntity>> next = m_records;
    QSet<const WatchedEntity *> touched;
    // A season's progress follows its episodes.
    const auto touchesSeason = [&](const std::shared_ptr<WatchedEntity> &record) {
        if (record->kind() != Kind::Episode || m_request.entity != Kind::Season)
            return false;
        if (const auto season = static_cast<const WatchedEpisodeData &>(*record).season())
            touched.insert(season.get());
        return true;
    };
    for (const auto &record : changes.deleted) {
        if (!touchesSeason(record) && next.removeOne(record))
            touched.insert(record.get());
    }
    const auto consider = [&](const std::shared_ptr<WatchedEntity> &record) {
        if (touchesSeason(record) || record->kind() != m_request.entity)
            return;
        touched.insert(record.get());
        const bool matches = m_request.matches(*record);
        const auto at = next.indexOf(record);
        if (matches && at < 0)
            next.append(record);
        else if (!matches && at >= 0)
            next.removeAt(at);
    };
    for (const auto &record : changes.inserted)
        consider(record);
    for (const auto &record : changes.updated)
        consider(record);
    if (m_request.newestFirst)
        sortNewestFirst(next);
    setRecords(next, touched);
}

void WatchedQuery::setRecords(const QList<std::shared_ptr<WatchedEntity>> &next,
                              const QSet<const WatchedEntity *> &touched) {
    const int oldCount = count();
    const WatchedEntity *oldFirst = firstObject();
    QSet<const WatchedEntity *> wanted;
    for (const auto &record : next)
        wanted.insert(record.get());

    bool structural = false;
    for (auto row = m_records.size() - 1; row >= 0; --row) {
        if (wanted.contains(m_records.at(row).get()))
            continue;
        beginRemoveRows({}, int(row), int(row));
        m_records.removeAt(row);
        endRemoveRows();
        structural = true;
    }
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
    if (count() != oldCount)
        Q_EMIT countChanged();
    if (firstObject() != oldFirst)
        Q_EMIT firstChanged();
    if (structural)
        Q_EMIT recordsChanged();
}

int WatchedQuery::rowCount(const QModelIndex &parent) const {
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
