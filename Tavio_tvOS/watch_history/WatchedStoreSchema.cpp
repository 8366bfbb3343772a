// Opening, closing and migrating the "Watched" file.
#include "Tavio_tvOS/watch_history/WatchHistoryLog.h"
#include "Tavio_tvOS/watch_history/WatchedStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QStandardPaths>

#include <atomic>

namespace tavio {

namespace {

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
    };
    return steps;
}

std::optional<QVariant> pragmaValue(const QSqlDatabase &db, const QString &pragma, QString *error) {
    QSqlQuery q(db);
    if (!q.exec(pragma)) {
        *error = q.lastError().text();
        return std::nullopt;
    }
    return q.next() ? q.value(0) : QVariant();
}

} // namespace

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
    if (!QDir().mkpath(info.absolutePath()))
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen,
                                 QStringLiteral("cannot create the folder ") + info.absolutePath()};

    static std::atomic<int> connections{0};
    m_connectionName = QStringLiteral("tavio-watched-%1").arg(++connections);
    // Honour a read-only mark even for root, which SQLite alone would ignore.
    const bool readOnly = info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(path);
        // Only this process writes; never keep the GUI thread waiting long for a stray lock.
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=250;QSQLITE_OPEN_READONLY")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=250"));
        if (!db.open()) {
            const QString detail = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            return WatchedStoreError{WatchedStoreError::Kind::NotOpen, detail};
        }
        m_db = db;
    }
    m_path = path;

    QString error;
    const auto fail = [this, &error]() {
        close();
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen, error};
    };
    if (!exec(QStringLiteral("PRAGMA foreign_keys = ON"), &error))
        return fail();
    const auto foreignKeys = pragmaValue(m_db, QStringLiteral("PRAGMA foreign_keys"), &error);
    if (!foreignKeys || foreignKeys->toInt() != 1) {
        error = error.isEmpty() ? QStringLiteral("foreign keys cannot be enabled") : error;
        return fail();
    }
    if (!readOnly) {
        // WAL: a save is one append to the log, and a killed or crashed process leaves exactly the
        // last committed save. FULL flushes the log at every commit, so that a power cut too loses
        // at most the save in flight (a TV box is often switched off at the wall); it costs a disk
        // flush per save, a few milliseconds, paid only when progress is saved.
        const auto mode = pragmaValue(m_db, QStringLiteral("PRAGMA journal_mode = WAL"), &error);
        if (!mode || mode->toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            error = error.isEmpty() ? QStringLiteral("the WAL journal cannot be enabled") : error;
            return fail();
        }
        if (!exec(QStringLiteral("PRAGMA synchronous = FULL"), &error))
            return fail();
    }
    if (auto migrationError = migrate()) {
        close();
        return migrationError;
    }
    return std::nullopt;
}

std::optional<WatchedStoreError> WatchedStore::migrate() {
    QString error;
    const auto version = pragmaValue(m_db, QStringLiteral("PRAGMA user_version"), &error);
    if (!version)
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen, error};
    const int fileVersion = version->toInt();
    if (fileVersion > kSchemaVersion)
        return WatchedStoreError{
            WatchedStoreError::Kind::NewerSchema,
            QStringLiteral("file version %1, app version %2").arg(fileVersion).arg(kSchemaVersion)};
    if (fileVersion == kSchemaVersion)
        return std::nullopt;

    if (!m_db.transaction())
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen, m_db.lastError().text()};
    const auto &steps = migrationSteps();
    for (int step = fileVersion; step < kSchemaVersion; ++step) {
        for (const QString &sql : steps.at(step)) {
            if (!exec(sql, &error)) {
                m_db.rollback();
                return WatchedStoreError{WatchedStoreError::Kind::NotOpen, error};
            }
        }
    }
    // The version is our own constant, not outside input.
    if (!exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion), &error) || !m_db.commit()) {
        if (error.isEmpty())
            error = m_db.lastError().text();
        m_db.rollback();
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen, error};
    }
    qCDebug(lcWatchHistory) << "watch history schema at version" << kSchemaVersion;
    return std::nullopt;
}

bool WatchedStore::isOpen() const {
    return m_db.isValid() && m_db.isOpen();
}

void WatchedStore::close() {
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
