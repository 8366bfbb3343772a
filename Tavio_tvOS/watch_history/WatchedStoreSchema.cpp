// Opening, closing and migrating the "Watched" file.
#include "Tavio_tvOS/watch_history/WatchedStoreSchema.h"
#include "Tavio_tvOS/watch_history/WatchHistoryLog.h"
#include "Tavio_tvOS/watch_history/WatchedStore.h"
#include "Tavio_tvOS/watch_history/WatchedStoreWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <thread>

namespace tavio {

namespace {

// What the quit's last try of a kept save leaves of the deadline, for its answer and the close.
constexpr std::chrono::milliseconds kQuitCloseMargin{250};

// Each entry brings the file from version (index) to version (index + 1), in one transaction.
// time and progress are nullable: SQLite stores a NaN as NULL, and NULL reads back as NaN.
const QList<QStringList> &migrationSteps() {
    static const QList<QStringList> steps = {
        {
            QStringLiteral("CREATE TABLE WatchedShowData ("
                           " pk INTEGER PRIMARY KEY,"
                           " id TEXT NOT NULL,"
                           " lastUpdated INTEGER NOT NULL,"
                           " time REAL,"
                           " progress REAL,"
                           " type TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX WatchedShowData_id ON WatchedShowData(id)"),
            QStringLiteral("CREATE INDEX WatchedShowData_type ON WatchedShowData(type, lastUpdated)"),
            QStringLiteral("CREATE TABLE WatchedSeasonData ("
                           " pk INTEGER PRIMARY KEY,"
                           " showPk INTEGER NOT NULL REFERENCES WatchedShowData(pk) ON DELETE CASCADE,"
                           " id TEXT NOT NULL,"
                           " lastUpdated INTEGER NOT NULL,"
                           " number INTEGER NOT NULL,"
                           " totalEpisodesCount INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX WatchedSeasonData_show ON WatchedSeasonData(showPk)"),
            QStringLiteral("CREATE INDEX WatchedSeasonData_id ON WatchedSeasonData(id)"),
            QStringLiteral("CREATE TABLE WatchedEpisodeData ("
                           " pk INTEGER PRIMARY KEY,"
                           " seasonPk INTEGER NOT NULL REFERENCES WatchedSeasonData(pk) ON DELETE CASCADE,"
                           " id TEXT NOT NULL,"
                           " lastUpdated INTEGER NOT NULL,"
                           " number INTEGER NOT NULL,"
                           " time REAL,"
                           " progress REAL)"),
            QStringLiteral("CREATE INDEX WatchedEpisodeData_season ON WatchedEpisodeData(seasonPk)"),
            QStringLiteral("CREATE INDEX WatchedEpisodeData_id ON WatchedEpisodeData(id)"),
        },
        {
            // One record per title: of the duplicates that two running instances used to write, the
            // newest stays (the later row between equal instants); the others go with what they own.
            QStringLiteral("DELETE FROM WatchedShowData WHERE EXISTS (SELECT 1 FROM WatchedShowData AS newer"
                           " WHERE newer.id = WatchedShowData.id AND (newer.lastUpdated > WatchedShowData.lastUpdated"
                           " OR (newer.lastUpdated = WatchedShowData.lastUpdated AND newer.pk > WatchedShowData.pk)))"),
            QStringLiteral("DROP INDEX WatchedShowData_id"),
            QStringLiteral("CREATE UNIQUE INDEX WatchedShowData_id ON WatchedShowData(id)"),
        },
    };
    return steps;
}

const QStringList kOwnTables{QStringLiteral("WatchedShowData"), QStringLiteral("WatchedSeasonData"),
                             QStringLiteral("WatchedEpisodeData")};

bool exec(const QSqlDatabase &db, const QString &sql, QString *error, int *rowsAffected = nullptr) {
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        *error = q.lastError().text();
        return false;
    }
    if (rowsAffected)
        *rowsAffected = q.numRowsAffected();
    return true;
}

// A table of any other name means the file is not a watch history: another program's database,
// perhaps reached through a symbolic link. Nothing may be written to it.
std::optional<WatchedStoreError> refuseForeign(const QSqlDatabase &db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")))
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen, q.lastError().text()};
    QStringList foreign;
    while (q.next()) {
        if (const QString name = q.value(0).toString(); !kOwnTables.contains(name))
            foreign.append(name);
    }
    if (foreign.isEmpty())
        return std::nullopt;
    return WatchedStoreError{
        WatchedStoreError::Kind::Foreign,
        QStringLiteral("%1 other table(s), such as \"%2\"").arg(foreign.size()).arg(foreign.first())};
}

std::optional<WatchedStoreError> migrate(QSqlDatabase &db) {
    QString error;
    const auto version = watched_schema::pragmaValue(db, QStringLiteral("PRAGMA user_version"), &error);
    if (!version)
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen, error};
    const int fileVersion = version->toInt();
    if (fileVersion > WatchedStore::kSchemaVersion)
        return WatchedStoreError{
            WatchedStoreError::Kind::NewerSchema,
            QStringLiteral("file version %1, app version %2").arg(fileVersion).arg(WatchedStore::kSchemaVersion)};
    if (fileVersion == WatchedStore::kSchemaVersion)
        return std::nullopt;

    // All steps in one transaction: a failure leaves the file exactly as it was.
    if (!db.transaction())
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen, db.lastError().text()};
    const auto fail = [&db, &error]() {
        db.rollback();
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen, error};
    };
    const auto &steps = migrationSteps();
    for (int step = fileVersion; step < WatchedStore::kSchemaVersion; ++step) {
        for (const QString &sql : steps.at(step)) {
            int rows = 0;
            if (!exec(db, sql, &error, &rows))
                return fail();
            if (step == 1 && sql.startsWith(QLatin1String("DELETE")) && rows > 0)
                qCInfo(lcWatchHistory) << "watch history: kept the newest of each title's records, removed" << rows;
        }
    }
    // The version is our own constant, not outside input.
    if (!exec(db, QStringLiteral("PRAGMA user_version = %1").arg(WatchedStore::kSchemaVersion), &error))
        return fail();
    if (!db.commit()) {
        error = db.lastError().text();
        return fail();
    }
    qCDebug(lcWatchHistory) << "watch history schema at version" << WatchedStore::kSchemaVersion;
    return std::nullopt;
}

} // namespace

std::optional<QVariant> watched_schema::pragmaValue(const QSqlDatabase &db, const QString &pragma, QString *error) {
    QSqlQuery q(db);
    if (!q.exec(pragma)) {
        *error = q.lastError().text();
        return std::nullopt;
    }
    return q.next() ? q.value(0) : QVariant();
}

std::optional<WatchedStoreError> watched_schema::prepare(QSqlDatabase &db, bool readOnly) {
    // Before anything that writes: the journal mode alone would change another program's file.
    if (auto foreign = refuseForeign(db))
        return foreign;
    QString error;
    const auto notOpen = [&error](const QString &fallback) {
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen, error.isEmpty() ? fallback : error};
    };
    if (!exec(db, QStringLiteral("PRAGMA foreign_keys = ON"), &error))
        return notOpen({});
    const auto foreignKeys = pragmaValue(db, QStringLiteral("PRAGMA foreign_keys"), &error);
    if (!foreignKeys || foreignKeys->toInt() != 1)
        return notOpen(QStringLiteral("foreign keys cannot be enabled"));
    if (!readOnly) {
        // WAL: a save is one append to the log, and a killed or crashed process leaves exactly the
        // last committed save. FULL flushes the log at every commit, so that a power cut too loses
        // at most the save in flight (a TV box is often switched off at the wall); the flush is paid
        // on the writer thread.
        const auto mode = pragmaValue(db, QStringLiteral("PRAGMA journal_mode = WAL"), &error);
        if (!mode || mode->toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return notOpen(QStringLiteral("the WAL journal cannot be enabled"));
        if (!exec(db, QStringLiteral("PRAGMA synchronous = FULL"), &error))
            return notOpen({});
    }
    return migrate(db);
}

QString WatchedStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Watched.sqlite");
}

std::optional<WatchedStoreError> WatchedStore::open(const QString &path) {
    if (!isOnOwnerThread())
        return WatchedStoreError{WatchedStoreError::Kind::WrongThread, {}};
    close();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen, QStringLiteral("no SQLite driver")};
    const QFileInfo info(path);
    // A link would put the history wherever it points: outside the data folder, or into a file
    // that is not ours. Not followed, like the log folder.
    if (info.isSymLink())
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen,
                                 QStringLiteral("the file is a symbolic link and is not followed: ") + path};
    if (!QDir().mkpath(info.absolutePath()))
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen,
                                 QStringLiteral("cannot create the folder ") + info.absolutePath()};
    // Honour a read-only mark even for root, which SQLite alone would ignore.
    const bool readOnly = info.exists() && !(info.permissions() & QFileDevice::WriteOwner);

    // The writer opens and readies the file; this thread then reads through a connection of its own.
    // The writer ends before the store does, and a report posted to a store that is gone is dropped.
    m_writer = std::make_unique<WatchedStoreWriter>([this] {
        QMetaObject::invokeMethod(
            this, [this] { deliverReports(); }, Qt::QueuedConnection);
    });
    if (auto error = m_writer->open(path, readOnly)) {
        m_writer.reset();
        return error;
    }

    static std::atomic<int> connections{0};
    m_connectionName = QStringLiteral("tavio-watched-%1").arg(++connections);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(path);
        // Reads only: in WAL mode they never wait for the writer's commits.
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=250;QSQLITE_OPEN_READONLY")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=250"));
        if (!db.open()) {
            const QString detail = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            m_writer.reset();
            return WatchedStoreError{WatchedStoreError::Kind::NotOpen, detail};
        }
        m_db = db;
    }
    m_path = path;
    QString error;
    if (!exec(QStringLiteral("PRAGMA query_only = ON"), &error)) {
        close();
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen, error};
    }
    if (auto rowError = readLastRows()) {
        close();
        return rowError;
    }
    return std::nullopt;
}

bool WatchedStore::isOpen() const {
    return m_db.isValid() && m_db.isOpen() && m_writer;
}

void WatchedStore::close() {
    // Every save handed over reaches the file (or fails) before the store lets go of it.
    if (m_writer && isOnOwnerThread()) {
        m_writer->waitUntilIdle();
        deliverReports();
    }
    closeConnections();
    // The writer's connection closes last and takes the journal's contents into the file.
    m_writer.reset();
}

bool WatchedStore::closeWithin(QDeadlineTimer deadline, std::optional<WatchedStoreError> *unwritten) {
    *unwritten = checkUsable();
    if (*unwritten)
        return true;
    const auto settled = [this, deadline] {
        if (!m_writer->waitUntilIdle(deadline))
            return false;
        deliverReports();
        return true;
    };
    bool idle = settled();
    // The file may come free at any time (a lock another program holds passes): a kept save is tried
    // again until the deadline, each try waiting for the lock no longer than what remains, and the
    // last one ending a margin before the deadline, which leaves its answer and the close in time.
    const QDeadlineTimer tryUntil = deadline - kQuitCloseMargin.count();
    while (idle && m_writeError && !tryUntil.hasExpired()) {
        const QDeadlineTimer nextTry(kQuitRetryInterval);
        retryKept(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(tryUntil.remainingTimeAsDuration()),
                           kQuitRetryInterval));
        idle = settled();
        // A try that failed at once (the disk) is not repeated before the interval.
        if (idle && m_writeError)
            std::this_thread::sleep_for(
                std::min(nextTry.remainingTimeAsDuration(), tryUntil.remainingTimeAsDuration()));
    }
    if (!idle) {
        *unwritten = WatchedStoreError{WatchedStoreError::Kind::Save,
                                       QStringLiteral("the disk did not finish the write in time")};
        return false;
    }
    *unwritten = m_writeError ? m_writeError : m_givenUp;
    closeConnections();
    // What is committed is safe in the journal even if taking it into the file does not end in time.
    if (m_writer && !m_writer->close(deadline))
        return false;
    m_writer.reset();
    return true;
}

void WatchedStore::closeConnections() {
    m_retry.stop();
    detachAll();
    m_statements.clear();
    m_unprepared = QSqlQuery();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_path.clear();
}

bool WatchedStore::exec(const QString &sql, QString *error) {
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

} // namespace tavio
