/*
 * Keeps exactly one in-memory object per stored watch row and turns in-memory changes into SQL for
 * a background writer. New records wait in m_inserted, changed ones in m_updated and deletions in
 * m_deleted. save() numbers the new rows itself, hands the statements to the writer, and from then
 * on treats the records as stored, keeping their rows in m_unwrittenPks until the writer reports
 * the commit. Fetches read the file and then merge in unwritten rows and unsaved records, while
 * hiding rows whose deletion is pending, so reads agree with memory. Saves and deletions are
 * announced through changed() for live queries.
 */
#include "Tavio_tvOS/watch_history/WatchedStore.h"

#include "Tavio_tvOS/watch_history/WatchHistoryLog.h"
#include "Tavio_tvOS/watch_history/WatchedEpisodeData.h"
#include "Tavio_tvOS/watch_history/WatchedSeasonData.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"
#include "Tavio_tvOS/watch_history/WatchedStoreSchema.h"
#include "Tavio_tvOS/watch_history/WatchedStoreWriter.h"

#include <QSqlError>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavio {

using Kind = WatchedEntity::Kind;

namespace {

// Owners come before what they own. Row numbering and the insert statements follow this order, so
// each foreign key names a row inserted earlier.
constexpr std::array kKinds{Kind::Show, Kind::Season, Kind::Episode};

// Relies on the enum's values 0, 1 and 2 to index the per-kind arrays.
int slot(Kind kind) {
    return int(kind);
}

QString table(Kind kind) {
    switch (kind) {
    case Kind::Show:
        return QStringLiteral("WatchedShowData");
    case Kind::Season:
        return QStringLiteral("WatchedSeasonData");
    case Kind::Episode:
        return QStringLiteral("WatchedEpisodeData");
    }
    return {};
}

// Column order that adopt() reads.
QString selectFrom(Kind kind) {
    switch (kind) {
    case Kind::Show:
        return QStringLiteral("SELECT pk, id, lastUpdated, time, progress, type FROM WatchedShowData");
    case Kind::Season:
        return QStringLiteral("SELECT pk, id, lastUpdated, number, totalEpisodesCount, showPk FROM WatchedSeasonData");
    case Kind::Episode:
        return QStringLiteral("SELECT pk, id, lastUpdated, number, time, progress, seasonPk FROM WatchedEpisodeData");
    }
    return {};
}

// An invalid instant is stored as 0 and reads back as the epoch start in UTC, not as invalid.
qint64 toMs(const QDateTime &instant) {
    return instant.isValid() ? instant.toMSecsSinceEpoch() : 0;
}
QDateTime fromMs(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// NaN is stored as NULL, and readReal turns NULL back into NaN, so an unset time or progress
// round-trips.
QVariant realOrNull(double value) {
    return std::isnan(value) ? QVariant() : QVariant(value);
}
double readReal(const QVariant &value) {
    return value.isNull() ? std::numeric_limits<double>::quiet_NaN() : value.toDouble();
}
// A finite double beyond float range becomes ±infinity; a plain conversion of such a value is
// undefined in C++. For example, 1e39 gives +inf.
float readFloat(const QVariant &value) {
    const double v = readReal(value);
    if (std::isfinite(v) && std::fabs(v) > double(std::numeric_limits<float>::max()))
        return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return float(v);
}

// Compares by address after locking. An expired entry locks to null and never matches a live
// record.
template <class R> bool containsRecord(const QList<std::weak_ptr<R>> &list, const R *record) {
    return std::any_of(list.cbegin(), list.cend(), [record](const auto &w) { return w.lock().get() == record; });
}
// Also drops every expired entry, so the list is pruned as a side effect.
template <class R> void removeRecord(QList<std::weak_ptr<R>> &list, const R *record) {
    list.removeIf([record](const auto &w) {
        const auto strong = w.lock();
        return !strong || strong.get() == record;
    });
}

} // namespace

// Registered so WatchedChanges can travel in queued signal connections. The single-shot timer
// fires once per failed report and asks the writer to resend the kept saves.
WatchedStore::WatchedStore(QObject *parent) : QObject(parent) {
    qRegisterMetaType<WatchedChanges>();
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryInterval);
    connect(&m_retry, &QTimer::timeout, this, [this] { retryKept(WatchedStoreWriter::kBusyTimeout); });
}

WatchedStore::~WatchedStore() {
    close();
}

bool WatchedStore::isOnOwnerThread() const {
    return QThread::currentThread() == thread();
}

// The thread is checked before the open state, so a foreign thread gets WrongThread even when the
// store is closed.
std::optional<WatchedStoreError> WatchedStore::checkUsable() const {
    if (!isOnOwnerThread()) {
        qCCritical(lcWatchHistory) << "the watch history was called from another thread; the call is refused";
        return WatchedStoreError{WatchedStoreError::Kind::WrongThread, {}};
    }
    if (!isOpen())
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen, {}};
    return std::nullopt;
}

// Prepared statements are cached by their SQL text. Callers bind, exec and finish() each one
// before the next use, because the same object is shared.
QSqlQuery &WatchedStore::statement(const QString &sql) {
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            // Not cached: exec() on it reports the error, and the next call prepares again.
            m_unprepared = std::move(q);
            return m_unprepared;
        }
        it = m_statements.emplace(sql, std::move(q));
    }
    return *it;
}

// Builds one SELECT from the kind, predicate and order, then merges in rows not yet written and
// records not yet saved. A statement failure becomes a Fetch error.
platform::Result<QList<std::shared_ptr<WatchedEntity>>> WatchedStore::fetchEntities(const WatchedFetchSpec &spec) {
    if (auto error = checkUsable())
        return *error;
    const Kind kind = spec.entity;
    QString where;
    switch (spec.predicate) {
    case WatchedFetchSpec::Predicate::None:
        break;
    case WatchedFetchSpec::Predicate::IdEquals:
        where = QStringLiteral(" WHERE id = ?");
        break;
    case WatchedFetchSpec::Predicate::TypeEquals:
        if (kind != Kind::Show)
            return QList<std::shared_ptr<WatchedEntity>>();
        where = QStringLiteral(" WHERE type = ?");
        break;
    case WatchedFetchSpec::Predicate::ShowIdEquals:
        if (kind != Kind::Season)
            return QList<std::shared_ptr<WatchedEntity>>();
        where = QStringLiteral(" WHERE showPk IN (SELECT pk FROM WatchedShowData WHERE id = ?)");
        break;
    }
    const QString order =
        spec.newestFirst ? QStringLiteral(" ORDER BY lastUpdated DESC, pk") : QStringLiteral(" ORDER BY pk");
    QSqlQuery &q = statement(selectFrom(kind) + where + order);
    if (!where.isEmpty())
        q.bindValue(0, spec.argument.isNull() ? QStringLiteral("") : spec.argument);
    if (!q.exec()) {
        const QString detail = q.lastError().text();
        // Releases the cached statement's result set so it can run again.
        q.finish();
        return WatchedStoreError{WatchedStoreError::Kind::Fetch, detail};
    }
    QList<std::shared_ptr<WatchedEntity>> records;
    while (q.next()) {
        // adopt returns null for a row whose deletion is pending, and otherwise the one object for
        // that row.
        if (auto record = adopt(kind, q))
            records.append(std::move(record));
    }
    q.finish();
    // Saved records whose rows the writer may not have stored yet, in row order.
    QList<qint64> unwritten = m_unwrittenPks[slot(kind)].values();
    std::sort(unwritten.begin(), unwritten.end());
    bool added = false;
    for (const qint64 pk : std::as_const(unwritten)) {
        const auto record = m_registry[slot(kind)].value(pk);
        if (record && spec.matches(*record) && !records.contains(record)) {
            records.append(record);
            added = true;
        }
    }
    // Unwritten rows were appended after the file's rows, so row order is restored. For example,
    // file rows 1 and 3 plus unwritten 2 give 1, 2, 3.
    if (added && !spec.newestFirst)
        std::stable_sort(records.begin(), records.end(),
                         [](const auto &a, const auto &b) { return a->m_pk < b->m_pk; });
    // Unsaved records have no row yet. They follow all stored ones in creation order.
    for (const auto &record : std::as_const(m_inserted)) {
        if (spec.matches(*record))
            records.append(record);
    }
    // The stable sort keeps, for equal instants, the order built above: stored rows by row, then
    // unsaved records.
    if (spec.newestFirst) {
        std::stable_sort(records.begin(), records.end(),
                         [](const auto &a, const auto &b) { return a->lastUpdated() > b->lastUpdated(); });
    }
    return records;
}

// Builds the record for the current row of a selectFrom query. The column indices below follow
// that query's column order.
std::shared_ptr<WatchedEntity> WatchedStore::adopt(Kind kind, const QSqlQuery &row) {
    const qint64 pk = row.value(0).toLongLong();
    if (m_deletedPks[slot(kind)].contains(pk))
        return nullptr;
    auto &registry = m_registry[slot(kind)];
    if (const auto it = registry.constFind(pk); it != registry.cend())
        return *it; // one object per row; its unsaved changes win over the file
    const QString id = row.value(1).toString();
    const QDateTime lastUpdated = fromMs(row.value(2).toLongLong());
    std::shared_ptr<WatchedEntity> record;
    switch (kind) {
    case Kind::Show:
        record.reset(new WatchedShowData(this, id, lastUpdated, readReal(row.value(3)), readFloat(row.value(4)),
                                         row.value(5).toString()));
        break;
    case Kind::Season: {
        auto *season =
            new WatchedSeasonData(this, id, lastUpdated, row.value(3).toLongLong(), row.value(4).toLongLong());
        // Only the owner's row is kept; the owner object is resolved later by show().
        season->m_showPk = row.value(5).toLongLong();
        record.reset(season);
        break;
    }
    case Kind::Episode: {
        auto *episode = new WatchedEpisodeData(this, id, lastUpdated, row.value(3).toLongLong(), readReal(row.value(4)),
                                               readFloat(row.value(5)));
        episode->m_seasonPk = row.value(6).toLongLong();
        record.reset(episode);
        break;
    }
    }
    record->m_pk = pk;
    registry.insert(pk, record);
    return record;
}

// Registry first, so a row already in memory is never reread. A pending deletion or an unusable
// store gives null.
std::shared_ptr<WatchedEntity> WatchedStore::loadByPk(Kind kind, qint64 pk) {
    if (const auto it = m_registry[slot(kind)].constFind(pk); it != m_registry[slot(kind)].cend())
        return *it;
    if (m_deletedPks[slot(kind)].contains(pk) || checkUsable())
        return nullptr;
    QSqlQuery &q = statement(selectFrom(kind) + QStringLiteral(" WHERE pk = ?"));
    q.bindValue(0, pk);
    std::shared_ptr<WatchedEntity> record;
    if (!q.exec())
        qCWarning(lcWatchHistory) << "cannot read a watch record:" << q.lastError().text();
    else if (q.next())
        record = adopt(kind, q);
    q.finish();
    return record;
}

std::shared_ptr<WatchedShowData> WatchedStore::showForPk(qint64 pk) {
    return std::static_pointer_cast<WatchedShowData>(loadByPk(Kind::Show, pk));
}

std::shared_ptr<WatchedSeasonData> WatchedStore::seasonForPk(qint64 pk) {
    return std::static_pointer_cast<WatchedSeasonData>(loadByPk(Kind::Season, pk));
}

// Shared loader for a show's seasons and a season's episodes. ownerLink names the child's weak
// back-pointer, which is set to the owner for every child read.
template <class Owner, class Child>
std::optional<WatchedStoreError> WatchedStore::loadOwned(const Owner &owner, QList<std::weak_ptr<Child>> &owned,
                                                         bool &loaded, const QString &ownerColumn,
                                                         std::weak_ptr<Owner> Child::*ownerLink) {
    // A deleted owner's row may have been reused by a new record: it reads nothing from the file.
    if (loaded || owner.m_deleted)
        return std::nullopt;
    if (auto error = checkUsable())
        return error;
    QSqlQuery &q = statement(selectFrom(Child::kKind) + QStringLiteral(" WHERE ") + ownerColumn +
                             QStringLiteral(" = ? ORDER BY pk"));
    q.bindValue(0, owner.m_pk);
    if (!q.exec()) {
        const QString detail = q.lastError().text();
        q.finish();
        return WatchedStoreError{WatchedStoreError::Kind::Fetch, detail};
    }
    // Requires the owner to be held by a shared_ptr, which the store ensures for every record it
    // hands out. The cast lifts the const of the accessor that started the load.
    const auto self = std::static_pointer_cast<Owner>(const_cast<Owner &>(owner).shared_from_this());
    QList<std::weak_ptr<Child>> records;
    while (q.next()) {
        if (auto child = std::static_pointer_cast<Child>(adopt(Child::kKind, q))) {
            (*child).*ownerLink = self;
            records.append(child);
        }
    }
    q.finish();
    // Records added before the first read (not yet saved) stay.
    for (const auto &earlier : std::as_const(owned)) {
        if (const auto child = earlier.lock(); child && !containsRecord(records, child.get()))
            records.append(child);
    }
    owned = records;
    // Marked loaded only after a successful read, so a failed read is retried on the next access.
    loaded = true;
    return std::nullopt;
}

std::optional<WatchedStoreError> WatchedStore::ensureSeasonsLoaded(const WatchedShowData &show) {
    return loadOwned(show, show.m_seasons, show.m_seasonsLoaded, QStringLiteral("showPk"), &WatchedSeasonData::m_show);
}

std::optional<WatchedStoreError> WatchedStore::ensureEpisodesLoaded(const WatchedSeasonData &season) {
    return loadOwned(season, season.m_episodes, season.m_episodesLoaded, QStringLiteral("seasonPk"),
                     &WatchedEpisodeData::m_season);
}

// A new season (row 0) may be linked to any show; a stored one only to the show it already has.
void WatchedStore::relate(const std::shared_ptr<WatchedShowData> &show,
                          const std::shared_ptr<WatchedSeasonData> &season) {
    if (season->isDeleted() || season->m_store != this)
        return;
    if (const auto current = season->m_show.lock(); season->m_pk != 0 && current != show) {
        qCWarning(lcWatchHistory) << "a stored season cannot move to another show";
        return;
    }
    // The stored seasons are loaded first, so the containment check below sees them.
    ensureSeasonsLoaded(*show);
    season->m_show = show;
    // An unsaved show has row 0 here. save() copies the show's new row once numbers are handed
    // out.
    season->m_showPk = show->m_pk;
    if (!containsRecord(show->m_seasons, season.get()))
        show->m_seasons.append(season);
}

void WatchedStore::relate(const std::shared_ptr<WatchedSeasonData> &season,
                          const std::shared_ptr<WatchedEpisodeData> &episode) {
    if (episode->isDeleted() || episode->m_store != this)
        return;
    if (const auto current = episode->m_season.lock(); episode->m_pk != 0 && current != season) {
        qCWarning(lcWatchHistory) << "a stored episode cannot move to another season";
        return;
    }
    ensureEpisodesLoaded(*season);
    episode->m_season = season;
    episode->m_seasonPk = season->m_pk;
    if (!containsRecord(season->m_episodes, episode.get()))
        season->m_episodes.append(episode);
}

// Only on the owner thread. A failed lookup also refuses, since a duplicate id could then not be
// ruled out.
std::shared_ptr<WatchedShowData> WatchedStore::insertShow(const QString &id, const QString &type, float progress,
                                                          double time, const QDateTime &lastUpdated) {
    if (!isOnOwnerThread()) {
        qCCritical(lcWatchHistory) << "a watch record was created from another thread; refused";
        return nullptr;
    }
    // One record per title: the file refuses a second, and a save holding one could never be written.
    const auto existing = fetchEntities(WatchedShowData::fetchRequestForId(id));
    if (!existing.ok() || !existing.value().isEmpty()) {
        qCWarning(lcWatchHistory) << "a title has one watch record at most; no second one is created";
        return nullptr;
    }
    std::shared_ptr<WatchedShowData> show(new WatchedShowData(this, id, lastUpdated, time, progress, type));
    // A new show has no rows to read, so its season list is complete as created; the same holds
    // for a new season's episodes below.
    show->m_seasonsLoaded = true;
    m_inserted.append(show);
    return show;
}

std::shared_ptr<WatchedSeasonData> WatchedStore::insertSeason(const QString &id, qint64 number,
                                                              qint64 totalEpisodesCount, const QDateTime &lastUpdated,
                                                              const std::shared_ptr<WatchedShowData> &show) {
    if (!isOnOwnerThread() || !show || show->isDeleted() || show->m_store != this) {
        qCWarning(lcWatchHistory) << "a season record needs a live show record of this store; none created";
        return nullptr;
    }
    std::shared_ptr<WatchedSeasonData> season(new WatchedSeasonData(this, id, lastUpdated, number, totalEpisodesCount));
    season->m_episodesLoaded = true;
    m_inserted.append(season);
    relate(show, season);
    return season;
}

std::shared_ptr<WatchedEpisodeData> WatchedStore::insertEpisode(const QString &id, qint64 number, float progress,
                                                                double time, const QDateTime &lastUpdated,
                                                                const std::shared_ptr<WatchedSeasonData> &season) {
    if (!isOnOwnerThread() || !season || season->isDeleted() || season->m_store != this) {
        qCWarning(lcWatchHistory) << "an episode record needs a live season record of this store; none created";
        return nullptr;
    }
    std::shared_ptr<WatchedEpisodeData> episode(new WatchedEpisodeData(this, id, lastUpdated, number, time, progress));
    m_inserted.append(episode);
    relate(season, episode);
    // A new episode changes the season's progress.
    Q_EMIT season->changed();
    return episode;
}

// An unsaved record is skipped because its insert writes its current values anyway.
void WatchedStore::noteUpdated(WatchedEntity *record) {
    if (record->m_pk != 0)
        m_updated.insert(record);
}

std::optional<WatchedStoreError> WatchedStore::validateForDelete(const WatchedEntity &record) const {
    if (record.m_store != this || record.isDeleted())
        return WatchedStoreError{
            WatchedStoreError::Kind::InvalidRecord,
            QStringLiteral("record \"%1\" is already deleted or of another store").arg(record.id())};
    return std::nullopt;
}

// The deletion is only recorded and is written by the next save.
void WatchedStore::deleteRecord(const std::shared_ptr<WatchedEntity> &record) {
    if (!record || !isOnOwnerThread() || validateForDelete(*record))
        return;
    QList<std::shared_ptr<WatchedEntity>> marked;
    markDeleted(record, marked);
}

// Depth first: owned records are marked before their owner, so marked lists the deepest first. A
// stored record leaves the registry, and its row is hidden from fetches until the save commits. An
// unsaved one only needs announcing.
void WatchedStore::markDeleted(const std::shared_ptr<WatchedEntity> &record,
                               QList<std::shared_ptr<WatchedEntity>> &marked) {
    if (record->m_deleted)
        return;
    // What a record owns goes with it, as the file's cascade will do for the rows.
    if (record->kind() == Kind::Show) {
        for (const auto &season : static_cast<WatchedShowData &>(*record).seasons())
            markDeleted(season, marked);
    } else if (record->kind() == Kind::Season) {
        auto &season = static_cast<WatchedSeasonData &>(*record);
        for (const auto &episode : season.episodes())
            markDeleted(episode, marked);
        // Read the owner now: once deleted, a record no longer reads its links from the file.
        if (const auto show = season.show())
            removeRecord(show->m_seasons, &season);
    } else {
        auto &episode = static_cast<WatchedEpisodeData &>(*record);
        // Read before m_deleted is set, since a deleted record no longer resolves its links from
        // the file.
        if (const auto season = episode.season()) {
            removeRecord(season->m_episodes, &episode);
            Q_EMIT season->changed();
        }
    }
    // Set only after the children and links are handled, because those reads need a live record.
    record->m_deleted = true;
    m_updated.remove(record.get());
    if (!m_inserted.removeOne(record)) {
        m_registry[slot(record->kind())].remove(record->m_pk);
        m_deleted.append(record);
        m_deletedPks[slot(record->kind())].insert(record->m_pk);
    } else {
        m_droppedNew.append(record); // no row to delete, but live queries may list it
    }
    marked.append(record);
    Q_EMIT record->changed();
}

// Deletes the row at once through the writer instead of waiting for a save, then updates memory to
// match. The writer's reports are delivered first, so earlier saves settle in order.
std::optional<WatchedStoreError> WatchedStore::deleteRecordNow(const std::shared_ptr<WatchedEntity> &record) {
    if (auto error = checkUsable())
        return error;
    if (!record)
        return WatchedStoreError{WatchedStoreError::Kind::InvalidRecord, QStringLiteral("no record")};
    if (auto error = validateForDelete(*record))
        return error;
    if (record->m_pk != 0) {
        // The file's cascade removes the owned rows.
        const qint64 handedOver = m_lastSave;
        const auto error =
            m_writer->runNow({{QStringLiteral("DELETE FROM ") + table(record->kind()) + QStringLiteral(" WHERE pk = ?"),
                               {record->m_pk}}},
                             false, WatchedStoreError::Kind::Delete);
        deliverReports();
        if (error)
            return error;
        settle(handedOver); // a save kept after a failed commit went out in front
    }
    QList<std::shared_ptr<WatchedEntity>> marked;
    markDeleted(record, marked);
    // Their rows are gone already: nothing waits for a save.
    for (const auto &gone : std::as_const(marked)) {
        // Undoes markDeleted's pending bookkeeping for each record, since nothing is left to
        // write.
        m_deleted.removeOne(gone);
        m_droppedNew.removeOne(gone);
        m_deletedPks[slot(gone->kind())].remove(gone->m_pk);
    }
    WatchedChanges changes;
    changes.deleted = marked;
    Q_EMIT changed(changes);
    return std::nullopt;
}

std::optional<WatchedStoreError> WatchedStore::deleteAllShows() {
    if (auto error = checkUsable())
        return error;
    // Owned rows first, so the result does not depend on the cascade. Saves kept after a failed
    // commit are given up: they would bring records back.
    QList<WatchedStatement> statements;
    // Order Episode, Season, Show.
    for (const Kind kind : {Kind::Episode, Kind::Season, Kind::Show})
        statements.append({QStringLiteral("DELETE FROM ") + table(kind), {}});
    const qint64 handedOver = m_lastSave;
    const auto error = m_writer->runNow(statements, true, WatchedStoreError::Kind::Delete);
    deliverReports();
    if (error)
        return error;
    settle(handedOver);

    // Nothing in memory may bring a record back: saved, new and changed records all go.
    WatchedChanges changes;
    changes.everythingDeleted = true;
    // Marks without cascading or bookkeeping, since all the bookkeeping is cleared below. Records
    // already deleted are not announced twice.
    const auto drop = [&changes](const std::shared_ptr<WatchedEntity> &record) {
        if (record->m_deleted)
            return;
        record->m_deleted = true;
        changes.deleted.append(record);
    };
    // The registries hold stored and unwritten rows, and m_inserted holds unsaved records.
    // Together they cover every live record.
    for (const auto &registry : m_registry) {
        for (const auto &record : registry)
            drop(record);
    }
    for (const auto &record : std::as_const(m_inserted))
        drop(record);
    for (auto &registry : m_registry)
        registry.clear();
    clearPending();
    for (auto &pks : m_deletedPks)
        pks.clear();
    for (auto &pks : m_unwrittenPks)
        pks.clear();
    // Emitted after the state is cleared, so handlers see each record deleted and the store empty.
    for (const auto &record : std::as_const(changes.deleted))
        Q_EMIT record->changed();
    Q_EMIT changed(changes);
    return std::nullopt;
}

bool WatchedStore::hasChanges() const {
    // A kept failed save still counts as a change not yet on disk.
    return !m_inserted.isEmpty() || !m_updated.isEmpty() || !m_deleted.isEmpty() || m_writeError;
}

// Records the pending changes as one numbered save. On success the callback runs later, when the
// writer reports. On an immediate error it runs before return.
std::optional<WatchedStoreError> WatchedStore::save(SaveDone done) {
    // From another thread the pending changes are neither read nor announced: they belong to
    // the owner thread, which may be changing them right now.
    if (!isOnOwnerThread()) {
        const auto error = checkUsable();
        if (done)
            done(error);
        return error;
    }
    // Snapshot taken before the pending lists are cleared. m_droppedNew is cleared either way, so
    // a dropped new record is announced once.
    WatchedChanges changes;
    changes.inserted = m_inserted;
    for (WatchedEntity *record : std::as_const(m_updated))
        changes.updated.append(record->shared_from_this());
    changes.deleted = m_deleted + m_droppedNew;
    m_droppedNew.clear();

    std::optional<WatchedStoreError> error = checkUsable();
    if (!error) {
        QList<WatchedStatement> statements;
        QHash<WatchedEntity *, qint64> newPks;
        error = pendingStatements(statements, newPks);
        if (!error) {
            // In memory the save has happened: the records are stored ones from now on.
            Unwritten unwritten;
            // Save numbers rise from 1. The writer's reports and settle() refer to saves by these
            // numbers.
            unwritten.number = ++m_lastSave;
            unwritten.done = std::move(done);
            for (const auto &record : std::as_const(m_inserted)) {
                const int kind = slot(record->kind());
                // The registry entry lets adopt return this object when the row appears.
                // m_unwrittenPks lets fetches list it until the commit.
                record->m_pk = newPks.value(record.get());
                m_lastPk[kind] = std::max(m_lastPk[kind], record->m_pk);
                m_registry[kind].insert(record->m_pk, record);
                m_unwrittenPks[kind].insert(record->m_pk);
                unwritten.insertedPks[kind].append(record->m_pk);
            }
            // Runs after every new record has its row, so an owner saved in the same save is seen.
            // For example, a new show given row 7 turns its new season's showPk from 0 into 7.
            for (const auto &record : std::as_const(m_inserted)) {
                if (record->kind() == Kind::Season) {
                    auto &season = static_cast<WatchedSeasonData &>(*record);
                    if (const auto show = season.m_show.lock())
                        season.m_showPk = show->m_pk;
                } else if (record->kind() == Kind::Episode) {
                    auto &episode = static_cast<WatchedEpisodeData &>(*record);
                    if (const auto season = episode.m_season.lock())
                        episode.m_seasonPk = season->m_pk;
                }
            }
            // Kept per save, so settle() can stop hiding these rows once the save is committed.
            for (const auto &record : std::as_const(m_deleted))
                unwritten.deletedPks[slot(record->kind())].append(record->m_pk);
            clearPending();
            m_unwritten.append(std::move(unwritten));
            m_writer->submit(m_lastSave, std::move(statements));
        }
    }
    if (!changes.isEmpty())
        Q_EMIT changed(changes);
    // On success the callback is held in m_unwritten and called from deliverReports.
    if (error && done)
        done(error);
    return error;
}

// Blocks until the writer is idle and delivers its reports. It returns the error of a save the
// writer still keeps, or nothing.
std::optional<WatchedStoreError> WatchedStore::waitForWrites() {
    if (auto error = checkUsable())
        return error;
    m_writer->waitUntilIdle();
    deliverReports();
    return m_writeError;
}

// Guarded against reentry because a callback may save, wait or close. The loop runs until the
// writer has no more reports.
void WatchedStore::deliverReports() {
    if (m_delivering)
        return; // the outer call goes on with the newer reports
    m_delivering = true;
    while (m_writer) {
        const auto reports = m_writer->takeReports();
        if (reports.isEmpty())
            break;
        for (const auto &report : reports) {
            SaveDone done;
            if (report.error && !report.givenUp) {
                // The writer keeps the save and sends it again, in front of the next one, or on its
                // own when no other comes in time.
                m_writeError = report.error;
                m_retry.start();
                for (Unwritten &unwritten : m_unwritten) {
                    if (unwritten.number == report.number) {
                        unwritten.reported = true;
                        // The callback runs with the failure now, so settle() later skips it for
                        // this save.
                        done = std::exchange(unwritten.done, {});
                        break;
                    }
                }
            } else {
                // Written, or given up for good: either way nothing of it waits any more.
                if (report.error)
                    m_givenUp = report.error;
                done = settle(report.number);
            }
            if (done)
                done(report.error);
            if (!m_writer) // closed by the callback
                break;
        }
    }
    m_delivering = false;
}

// Commits come in order, so all saves numbered up to number leave together. For example, with
// saves [3, 4, 5], settle(4) removes 3 and 4 and returns 4's callback unless a failure report
// already called it.
WatchedStore::SaveDone WatchedStore::settle(qint64 number) {
    // Saves are committed in order: a commit includes every earlier save that was kept.
    SaveDone done;
    while (!m_unwritten.isEmpty() && m_unwritten.constFirst().number <= number) {
        Unwritten unwritten = m_unwritten.takeFirst();
        for (const Kind kind : kKinds) {
            for (const qint64 pk : std::as_const(unwritten.insertedPks[slot(kind)]))
                m_unwrittenPks[slot(kind)].remove(pk);
            for (const qint64 pk : std::as_const(unwritten.deletedPks[slot(kind)]))
                m_deletedPks[slot(kind)].remove(pk);
        }
        if (unwritten.number == number && !unwritten.reported)
            done = std::move(unwritten.done);
    }
    // A commit carries any earlier kept save, so no failure is pending any more.
    m_writeError.reset();
    m_retry.stop();
    return done;
}

// An empty statement list asks the writer only to resend what it kept.
void WatchedStore::retryKept(std::chrono::milliseconds busyTimeout) {
    // Reported as the last save handed over: the kept saves are the newest ones the writer has.
    if (m_writer && m_writeError)
        m_writer->submit(m_lastSave, {}, busyTimeout);
}

// Rows are numbered by the store, so numbering resumes from each table's highest row. An empty
// table's max is NULL, read as 0, so its first row is 1.
std::optional<WatchedStoreError> WatchedStore::readLastRows() {
    for (const Kind kind : kKinds) {
        QString error;
        const auto last =
            watched_schema::pragmaValue(m_db, QStringLiteral("SELECT max(pk) FROM ") + table(kind), &error);
        if (!last)
            return WatchedStoreError{WatchedStoreError::Kind::NotOpen, error};
        m_lastPk[slot(kind)] = last->toLongLong();
    }
    return std::nullopt;
}

// Deletions come first, then inserts by kind in kKinds order, then updates. Numbering uses a local
// copy, so a failure leaves m_lastPk unchanged. For example, last show row 4 and two new shows
// give rows 5 and 6.
std::optional<WatchedStoreError> WatchedStore::pendingStatements(QList<WatchedStatement> &statements,
                                                                 QHash<WatchedEntity *, qint64> &newPks) {
    // Deletions first: a title removed and recorded anew in one save keeps one record.
    for (const auto &record : std::as_const(m_deleted))
        statements.append(
            {QStringLiteral("DELETE FROM ") + table(record->kind()) + QStringLiteral(" WHERE pk = ?"), {record->m_pk}});
    // Rows are numbered here, owners before what they own, so every foreign key points at an
    // existing row. Only this instance writes the file (it holds the history's lock).
    std::array<qint64, 3> lastPk = m_lastPk;
    for (const Kind kind : kKinds) {
        for (const auto &record : std::as_const(m_inserted)) {
            if (record->kind() == kind)
                newPks.insert(record.get(), ++lastPk[slot(kind)]);
        }
    }
    for (const Kind kind : kKinds) {
        for (const auto &record : std::as_const(m_inserted)) {
            if (record->kind() != kind)
                continue;
            QString error;
            auto statement = insertRow(*record, newPks, &error);
            if (!statement)
                return WatchedStoreError{WatchedStoreError::Kind::Save, error};
            statements.append(std::move(*statement));
        }
    }
    // Holds only stored records, since noteUpdated skips records of row 0.
    for (const WatchedEntity *record : std::as_const(m_updated))
        statements.append(updateRow(*record));
    return std::nullopt;
}

std::optional<WatchedStatement> WatchedStore::insertRow(const WatchedEntity &record,
                                                        const QHash<WatchedEntity *, qint64> &newPks,
                                                        QString *error) const {
    // A deleted or missing owner gives 0. A stored owner gives its row, and an owner new in this
    // save gives the row just numbered.
    const auto ownerPk = [&newPks](const std::shared_ptr<WatchedEntity> &owner) -> qint64 {
        if (!owner || owner->m_deleted)
            return 0;
        return owner->m_pk != 0 ? owner->m_pk : newPks.value(owner.get());
    };
    QString sql;
    QVariantList values{newPks.value(const_cast<WatchedEntity *>(&record)), record.id(), toMs(record.lastUpdated())};
    switch (record.kind()) {
    case Kind::Show: {
        const auto &show = static_cast<const WatchedShowData &>(record);
        sql = QStringLiteral("INSERT INTO WatchedShowData (pk, id, lastUpdated, time, progress, type) "
                             "VALUES (?, ?, ?, ?, ?, ?)");
        values << realOrNull(show.time()) << realOrNull(show.progress()) << show.type();
        break;
    }
    case Kind::Season: {
        const auto &season = static_cast<const WatchedSeasonData &>(record);
        sql = QStringLiteral("INSERT INTO WatchedSeasonData (pk, id, lastUpdated, number, totalEpisodesCount, showPk) "
                             "VALUES (?, ?, ?, ?, ?, ?)");
        values << season.number() << season.totalEpisodesCount() << ownerPk(season.m_show.lock());
        break;
    }
    case Kind::Episode: {
        const auto &episode = static_cast<const WatchedEpisodeData &>(record);
        sql = QStringLiteral("INSERT INTO WatchedEpisodeData (pk, id, lastUpdated, number, time, progress, seasonPk) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)");
        values << episode.number() << realOrNull(episode.time()) << realOrNull(episode.progress())
               << ownerPk(episode.m_season.lock());
        break;
    }
    }
    // The owner's row is the last value. A 0 there refuses the whole save, and the pending changes
    // stay for a later one.
    if (record.kind() != Kind::Show && values.last().toLongLong() == 0) {
        *error = QStringLiteral("record \"%1\" has lost its owner").arg(record.id());
        return std::nullopt;
    }
    return WatchedStatement{sql, values};
}

// A season stores only its instant here, since its number and count are constant. The row is
// appended last to fill the WHERE.
WatchedStatement WatchedStore::updateRow(const WatchedEntity &record) const {
    QString sql;
    QVariantList values{toMs(record.lastUpdated())};
    switch (record.kind()) {
    case Kind::Show: {
        const auto &show = static_cast<const WatchedShowData &>(record);
        sql = QStringLiteral("UPDATE WatchedShowData SET lastUpdated = ?, time = ?, progress = ? WHERE pk = ?");
        values << realOrNull(show.time()) << realOrNull(show.progress());
        break;
    }
    case Kind::Season:
        sql = QStringLiteral("UPDATE WatchedSeasonData SET lastUpdated = ? WHERE pk = ?");
        break;
    case Kind::Episode: {
        const auto &episode = static_cast<const WatchedEpisodeData &>(record);
        sql = QStringLiteral("UPDATE WatchedEpisodeData SET lastUpdated = ?, time = ?, progress = ? WHERE pk = ?");
        values << realOrNull(episode.time()) << realOrNull(episode.progress());
        break;
    }
    }
    values << record.m_pk;
    return WatchedStatement{sql, values};
}

// Leaves m_deletedPks and m_unwrittenPks alone, since those track saves still with the writer and
// are cleared by settle().
void WatchedStore::clearPending() {
    m_inserted.clear();
    m_droppedNew.clear();
    m_updated.clear();
    m_deleted.clear();
}

// Drops all bookkeeping, including the callbacks of unwritten saves, which are never called. Each
// record's store pointer is cleared so it reads as deleted, and changed is emitted so bindings
// reread.
void WatchedStore::detachAll() {
    QList<std::shared_ptr<WatchedEntity>> detached;
    for (const auto &registry : m_registry)
        detached += registry.values();
    detached += m_inserted;
    detached += m_deleted;
    for (auto &registry : m_registry)
        registry.clear();
    clearPending();
    for (auto &pks : m_deletedPks)
        pks.clear();
    for (auto &pks : m_unwrittenPks)
        pks.clear();
    m_unwritten.clear();
    m_writeError.reset();
    m_givenUp.reset();
    for (const auto &record : std::as_const(detached)) {
        record->m_store = nullptr;
        Q_EMIT record->changed();
    }
}

} // namespace tavio
