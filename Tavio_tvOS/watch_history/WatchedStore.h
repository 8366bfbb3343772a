#pragma once

#include "Tavio_tvOS/watch_history/WatchedEntity.h"
#include "Tavio_tvOS/watch_history/WatchedFetchRequest.h"
#include "Tavio_tvOS/watch_history/WatchedStoreError.h"
#include "platform/Result.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tavio {

class WatchedShowData;
class WatchedSeasonData;
class WatchedEpisodeData;
class WatchedStoreWriter;
struct WatchedStatement;

// What one save or deletion changed, for live queries.
struct WatchedChanges {
    QList<std::shared_ptr<WatchedEntity>> inserted;
    QList<std::shared_ptr<WatchedEntity>> updated;
    QList<std::shared_ptr<WatchedEntity>> deleted;
    bool everythingDeleted = false;

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty() && !everythingDeleted; }
};

// The "Watched" store: one SQLite file (WAL journal, foreign keys on, schema version in
// user_version, one record per title) and the records read from it. It works like an object
// context: it hands out one record object per row and keeps new, changed and deleted records in
// memory until the next save. A save takes effect in memory at once (records, live queries) and is
// written by a writer thread that owns the file's write connection, in one transaction; the save is
// reported done once that commit has returned. A failed commit is rolled back and, unless it can
// never succeed, goes out again with the next save, or on its own after kRetryInterval. Reads run on
// the thread that created the store (the GUI thread), through a connection of their own that never
// waits for the writer's disk flushes.
class WatchedStore : public QObject {
    Q_OBJECT

public:
    static constexpr int kSchemaVersion = 2;
    static constexpr auto kShowEntityName = "WatchedShowData";
    // How long a save kept after a passing failure (another program's lock, the disk) waits before
    // it is tried again on its own.
    static constexpr std::chrono::milliseconds kRetryInterval{2000};
    // At the quit a kept save is tried again this often until the deadline, each try waiting at most
    // this long for another program's lock.
    static constexpr std::chrono::milliseconds kQuitRetryInterval{500};

    explicit WatchedStore(QObject *parent = nullptr);
    ~WatchedStore() override;

    // "Watched.sqlite" in the application's data folder.
    static QString defaultPath();

    // Opens (and creates or migrates) the file. A file whose owner lacks write permission is
    // opened read-only: reads work and saves fail. A file holding another program's tables, or a
    // symbolic link, is refused and left untouched.
    std::optional<WatchedStoreError> open(const QString &path);
    bool isOpen() const;
    QString path() const { return m_path; }
    // Waits for the saves handed to the writer, detaches every record (they read as deleted) and
    // closes the file.
    void close();
    // close() for the app's quit, within `deadline`: a save kept after a passing failure is tried
    // again until shortly before the deadline, and once the file is closed it alone holds the whole
    // history (its journal is taken into it). `unwritten`: the error of a save that is not in the file:
    // one still kept, one given up for good since the file was opened, or one the disk did not finish
    // in time. False when the deadline came first (a disk that does not answer): the writer is left
    // working and the process can only end without it; a later close() waits for it again. With no
    // `unwritten`, every save was committed and only the journal was not yet taken into the file:
    // SQLite does that at the next open, so nothing is lost.
    bool closeWithin(QDeadlineTimer deadline, std::optional<WatchedStoreError> *unwritten);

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
    // only then in memory; other pending changes stay pending. On failure nothing changes. Waits for
    // the writer (and the disk): only for the viewer's explicit removals.
    std::optional<WatchedStoreError> deleteRecordNow(const std::shared_ptr<WatchedEntity> &record);
    // Removes every show, season and episode from the file at once, in one transaction, and
    // drops every record in memory, saved or not, so nothing can bring the history back. Waits for
    // the writer like deleteRecordNow().
    std::optional<WatchedStoreError> deleteAllShows();

    // Reads the seasons of a show (or the episodes of a season) from the file unless they are in
    // memory already. The relationship accessors do this on first use and log a failure; a
    // writer that must not mistake a failed read for "no season" calls these first.
    std::optional<WatchedStoreError> ensureSeasonsLoaded(const WatchedShowData &show);
    std::optional<WatchedStoreError> ensureEpisodesLoaded(const WatchedSeasonData &season);

    // Changes not yet handed to the writer, or a save whose commit failed and waits for the next.
    bool hasChanges() const;
    // Runs on the store's thread when a save's commit has returned: no error means it is on disk.
    using SaveDone = std::function<void(const std::optional<WatchedStoreError> &error)>;
    // Hands the pending changes to the writer without waiting for it; the records and live queries
    // show them at once. `done` follows when the commit has returned, after those of earlier saves.
    // A save that cannot be handed over (store not open, another thread, a record without its
    // owner) returns its error at once, runs `done` with it and keeps the changes.
    std::optional<WatchedStoreError> save(SaveDone done = {});
    // Waits until every save handed over is committed or has failed and their `done` have run.
    // The error when a failed save is still waiting to be written. For closing and for tests.
    std::optional<WatchedStoreError> waitForWrites();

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

    // A save on its way to the file: the rows it adds and removes, and whom to tell.
    struct Unwritten {
        qint64 number = 0;
        std::array<QList<qint64>, 3> insertedPks;
        std::array<QList<qint64>, 3> deletedPks;
        SaveDone done;
        bool reported = false; // its commit failed; it is written with a later one
    };

    std::optional<WatchedStoreError> readLastRows();
    std::optional<WatchedStoreError> pendingStatements(QList<WatchedStatement> &statements,
                                                       QHash<WatchedEntity *, qint64> &newPks);
    std::optional<WatchedStatement> insertRow(const WatchedEntity &record, const QHash<WatchedEntity *, qint64> &newPks,
                                              QString *error) const;
    WatchedStatement updateRow(const WatchedEntity &record) const;
    // Runs on this thread whenever the writer has reported.
    void deliverReports();
    // Sends the kept saves to the writer again, on their own; `busyTimeout`: how long they wait for
    // another program's lock.
    void retryKept(std::chrono::milliseconds busyTimeout);
    // Detaches the records and closes this thread's connection; the writer's is left to the caller.
    void closeConnections();
    // Forgets the saves up to `number`, now in the file; the callback of `number` if not yet run.
    SaveDone settle(qint64 number);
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
    std::array<QSet<qint64>, 3> m_deletedPks;           // deleted rows the file may still hold: hidden
    std::array<QSet<qint64>, 3> m_unwrittenPks;         // saved rows the file may not hold yet: added
    std::array<qint64, 3> m_lastPk{};                   // the highest row number given, per kind

    std::unique_ptr<WatchedStoreWriter> m_writer;
    QList<Unwritten> m_unwritten; // in the order handed over
    qint64 m_lastSave = 0;
    std::optional<WatchedStoreError> m_writeError; // of a failed save that waits for the next
    std::optional<WatchedStoreError> m_givenUp;    // of the last save given up for good since the open
    QTimer m_retry;                                // runs while a kept save waits
    bool m_delivering = false;
};

} // namespace tavio

Q_DECLARE_METATYPE(tavio::WatchedChanges)
