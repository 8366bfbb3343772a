#pragma once

#include "Tavio_tvOS/watch_history/WatchedEntity.h"
#include "Tavio_tvOS/watch_history/WatchedFetchRequest.h"
#include "Tavio_tvOS/watch_history/WatchedStoreError.h"
#include "platform/Result.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <array>
#include <memory>
#include <optional>

namespace tavio {

class WatchedShowData;
class WatchedSeasonData;
class WatchedEpisodeData;

// What one save or deletion changed, for live queries.
struct WatchedChanges {
    QList<std::shared_ptr<WatchedEntity>> inserted;
    QList<std::shared_ptr<WatchedEntity>> updated;
    QList<std::shared_ptr<WatchedEntity>> deleted;
    bool everythingDeleted = false;

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty() && !everythingDeleted; }
};

// The "Watched" store: one SQLite file (WAL journal, foreign keys on, schema version in
// user_version) and the records read from it. It works like an object context: it hands out one
// record object per row, keeps new, changed and deleted records in memory and writes them all in
// one transaction at the next save; a failed save rolls back and keeps them for a later one.
// Everything runs synchronously on the thread that created the store (the GUI thread).
class WatchedStore : public QObject {
    Q_OBJECT

public:
    static constexpr int kSchemaVersion = 1;
    static constexpr auto kShowEntityName = "WatchedShowData";

    explicit WatchedStore(QObject *parent = nullptr);
    ~WatchedStore() override;

    // "Watched.sqlite" in the application's data folder.
    static QString defaultPath();

    // Opens (and creates or migrates) the file. A file whose owner lacks write permission is
    // opened read-only: reads work and saves fail.
    std::optional<WatchedStoreError> open(const QString &path);
    bool isOpen() const;
    QString path() const { return m_path; }
    // Detaches every record (they read as deleted) and closes the file.
    void close();

    template <class R> platform::Result<QList<std::shared_ptr<R>>> fetch(const WatchedFetchRequest<R> &request) {
        auto result = fetchEntities(request);
        if (!result.ok())
            return result.error();
        QList<std::shared_ptr<R>> records;
        records.reserve(result.value().size());
        for (const auto &entity : result.value())
            records.append(std::static_pointer_cast<R>(entity));
        return records;
    }
    // Stored records merged with the unsaved ones: new records are included, deleted ones left out.
    platform::Result<QList<std::shared_ptr<WatchedEntity>>> fetchEntities(const WatchedFetchSpec &spec);

    // New records, stored at the next save. A season needs its show and an episode its season.
    std::shared_ptr<WatchedShowData> insertShow(const QString &id, const QString &type, float progress, double time,
                                                const QDateTime &lastUpdated);
    std::shared_ptr<WatchedSeasonData> insertSeason(const QString &id, qint64 number, qint64 totalEpisodesCount,
                                                    const QDateTime &lastUpdated,
                                                    const std::shared_ptr<WatchedShowData> &show);
    std::shared_ptr<WatchedEpisodeData> insertEpisode(const QString &id, qint64 number, float progress, double time,
                                                      const QDateTime &lastUpdated,
                                                      const std::shared_ptr<WatchedSeasonData> &season);

    std::optional<WatchedStoreError> validateForDelete(const WatchedEntity &record) const;
    // Marks the record and everything it owns deleted; the next save removes the rows.
    void deleteRecord(const std::shared_ptr<WatchedEntity> &record);
    // Deletes the record (and what it owns) from the file at once, in a transaction of its own, and
    // only then in memory; other pending changes stay pending. On failure nothing changes.
    std::optional<WatchedStoreError> deleteRecordNow(const std::shared_ptr<WatchedEntity> &record);
    // Removes every show, season and episode from the file at once, in one transaction, and
    // drops every record in memory, saved or not, so nothing can bring the history back.
    std::optional<WatchedStoreError> deleteAllShows();

    // Reads the seasons of a show (or the episodes of a season) from the file unless they are in
    // memory already. The relationship accessors do this on first use and log a failure; a
    // writer that must not mistake a failed read for "no season" calls these first.
    std::optional<WatchedStoreError> ensureSeasonsLoaded(const WatchedShowData &show);
    std::optional<WatchedStoreError> ensureEpisodesLoaded(const WatchedSeasonData &season);

    bool hasChanges() const;
    std::optional<WatchedStoreError> save();

    bool isOnOwnerThread() const;

    // The live records in a list of weak references (relationships hold their ends weakly).
    template <class R> static QList<std::shared_ptr<R>> alive(const QList<std::weak_ptr<R>> &list) {
        QList<std::shared_ptr<R>> result;
        result.reserve(list.size());
        for (const auto &weak : list) {
            if (auto strong = weak.lock(); strong && !strong->isDeleted())
                result.append(std::move(strong));
        }
        return result;
    }

Q_SIGNALS:
    // After every save (successful or not), deletion of a record and deletion of everything.
    void changed(const tavio::WatchedChanges &changes);

private:
    friend class WatchedEntity;
    friend class WatchedShowData;
    friend class WatchedSeasonData;
    friend class WatchedEpisodeData;

    using Registry = QHash<qint64, std::shared_ptr<WatchedEntity>>;

    // Refuses calls from another thread (logged) and calls on a closed store.
    std::optional<WatchedStoreError> checkUsable() const;
    std::optional<WatchedStoreError> migrate();
    QSqlQuery &statement(const QString &sql);
    bool exec(const QString &sql, QString *error = nullptr);

    std::shared_ptr<WatchedEntity> adopt(WatchedEntity::Kind kind, const QSqlQuery &row);
    template <class Owner, class Child>
    std::optional<WatchedStoreError> loadOwned(const Owner &owner, QList<std::weak_ptr<Child>> &owned, bool &loaded,
                                               const QString &ownerColumn, std::weak_ptr<Owner> Child::*ownerLink);
    std::shared_ptr<WatchedEntity> loadByPk(WatchedEntity::Kind kind, qint64 pk);
    std::shared_ptr<WatchedShowData> showForPk(qint64 pk);
    std::shared_ptr<WatchedSeasonData> seasonForPk(qint64 pk);
    void relate(const std::shared_ptr<WatchedShowData> &show, const std::shared_ptr<WatchedSeasonData> &season);
    void relate(const std::shared_ptr<WatchedSeasonData> &season, const std::shared_ptr<WatchedEpisodeData> &episode);
    void noteUpdated(WatchedEntity *record);
    void markDeleted(const std::shared_ptr<WatchedEntity> &record, QList<std::shared_ptr<WatchedEntity>> &marked);
    void detachAll();

    std::optional<WatchedStoreError> writePending(QHash<WatchedEntity *, qint64> &newPks);
    bool insertRow(WatchedEntity &record, const QHash<WatchedEntity *, qint64> &newPks, qint64 *pk, QString *error);
    bool updateRow(const WatchedEntity &record, QString *error);
    bool run(const QString &sql, const QVariantList &values, QString *error, qint64 *insertedPk = nullptr);
    void clearPending();

    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_statements;
    QSqlQuery m_unprepared;

    std::array<Registry, 3> m_registry;                 // saved records by row, per kind
    QList<std::shared_ptr<WatchedEntity>> m_inserted;   // new, not yet saved
    QSet<WatchedEntity *> m_updated;                    // saved and changed since
    QList<std::shared_ptr<WatchedEntity>> m_deleted;    // saved, deleted since
    QList<std::shared_ptr<WatchedEntity>> m_droppedNew; // new, deleted before their first save
    std::array<QSet<qint64>, 3> m_deletedPks;           // rows of m_deleted, hidden from fetches
};

} // namespace tavio

Q_DECLARE_METATYPE(tavio::WatchedChanges)
