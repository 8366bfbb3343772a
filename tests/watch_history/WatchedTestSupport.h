/*
 * Gives tests a store on a real SQLite file and a second, independent connection to that same
 * file. StoreFixture owns a temporary folder, the file path inside it and a store that can be
 * replaced by a fresh one on the same path, while seasonWith fills the store with one show, one
 * season and numbered episodes and saves them. RawFile opens the same file under its own
 * connection name and runs plain SQL against it, so a test can check what really reached the disk
 * or change tables behind the store's back.
 */
#pragma once

#include "Tavio_tvOS/watch_history/WatchedEpisodeData.h"
#include "Tavio_tvOS/watch_history/WatchedSeasonData.h"
#include "Tavio_tvOS/watch_history/WatchedShowData.h"
#include "Tavio_tvOS/watch_history/WatchedStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <optional>

namespace testing_history {

// Reads the file through a connection of its own, as a later run of the app would.
class RawFile {
public:
    // A fresh UUID as the connection name lets several RawFile objects live next to each other and
    // next to the store's own connection without Qt reusing one.
    explicit RawFile(const QString &path) : m_name(QUuid::createUuid().toString()) {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawFile() {
        // Passing false fetches the connection without opening it; it is closed before
        // removeDatabase so Qt does not warn that it is still in use.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Returns the first column of the first row, or an invalid QVariant when the query fails or
    // gives no rows, so a missing table reads as 0 through toLongLong.
    QVariant value(const QString &sql) const {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }
    // The table name is pasted into the SQL text unchanged, so it has to be a plain table name.
    qint64 count(const QString &table) const {
        return value(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    }
    // Collects the first column of every row as text; a failing query gives an empty list.
    QStringList column(const QString &sql) const {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        QStringList values;
        if (q.exec(sql)) {
            while (q.next())
                values.append(q.value(0).toString());
        }
        return values;
    }
    bool exec(const QString &sql) const {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(sql);
    }

private:
    QString m_name;
};

// A store on a real file in a temporary folder, reopened at will.
struct StoreFixture {
    QTemporaryDir dir;
    // Relies on dir being declared above it, because members are initialised in declaration order.
    QString path = dir.filePath(QStringLiteral("Watched.sqlite"));
    std::unique_ptr<tavio::WatchedStore> store = std::make_unique<tavio::WatchedStore>();

    // An empty optional means the store opened; tests write QVERIFY(!f.open()).
    std::optional<tavio::WatchedStoreError> open() { return store->open(path); }
    void reopen() {
        // The new store is built before the old one is destroyed by the assignment, and the open
        // result is not checked.
        store = std::make_unique<tavio::WatchedStore>();
        store->open(path);
    }

    // A show with one season and the given episode progress values, saved.
    std::shared_ptr<tavio::WatchedSeasonData> seasonWith(const QString &showId, qint64 totalEpisodes,
                                                         const QList<float> &progress) {
        // Ids follow the show id: "tv" gives season "tv-s1" and episodes "tv-e1", "tv-e2" and so
        // on; episode i gets number i+1, time 10*i and a stamp i seconds after the first, so
        // {0.5f, 1.0f} stores tv-e1 at 0.5 and time 0 and tv-e2 at 1.0 and time 10.
        const auto when = QDateTime::currentDateTimeUtc();
        auto show = store->insertShow(showId, QStringLiteral("tvshow"), 0, 0, when);
        auto season = store->insertSeason(showId + QStringLiteral("-s1"), 1, totalEpisodes, when, show);
        for (int i = 0; i < progress.size(); ++i)
            store->insertEpisode(showId + QStringLiteral("-e%1").arg(i + 1), i + 1, progress.at(i), 10.0 * i,
                                 when.addSecs(i), season);
        // One save covers the show, the season and all the episodes; the returned season is the
        // live object in memory.
        store->save();
        return season;
    }
};

} // namespace testing_history
