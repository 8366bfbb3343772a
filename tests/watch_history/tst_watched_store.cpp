// The "Watched" store on a real SQLite file: the watched test, the season rules, persistence,
// deletion, the writer thread and a failing save (kept behind a lock, the quit's close), one record per title (and
// older files that hold more), another program's file, and a process killed in the middle of saving.
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "Tavio_tvOS/watch_history/WatchedStoreWriter.h"
#include "WatchedTestSupport.h"
#include "tests/tools/Patience.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <cstring>
#include <future>
#include <iostream>
#include <limits>
#include <thread>

using namespace tavio;
using namespace Qt::StringLiterals;
using tavio::test::kPatienceMs;
using testing_history::RawFile;
using testing_history::StoreFixture;

namespace {

// Each child save writes one show, one season and this many episodes, so a complete save appears
// in the file as 1, 1 and 20 rows; the kill test's counts rest on that ratio.
constexpr int kEpisodesPerSave = 20;

// Compares bit patterns instead of using ==, so a stored NaN counts as equal to the NaN written
// (== is false for any NaN) and a value that changed in its last bit is caught.
bool sameFloat(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Child mode: saves one show with a season of kEpisodesPerSave episodes per transaction, for ever,
// and reports each committed save on stdout, until it is killed.
int runSaveLoop(const QString &path) {
    WatchedStore store;
    // Exit code 2 means the file did not open, 3 that a write failed; either ends the loop, and
    // the parent then sees the child stop reporting.
    if (store.open(path))
        return 2;
    for (int i = 0;; ++i) {
        const auto when = QDateTime::currentDateTimeUtc();
        const QString id = QStringLiteral("show-%1").arg(i);
        auto show = store.insertShow(id, QStringLiteral("tvshow"), 0, 0, when);
        auto season = store.insertSeason(id + QStringLiteral("-s"), 1, kEpisodesPerSave, when, show);
        for (int e = 0; e < kEpisodesPerSave; ++e)
            store.insertEpisode(id + QStringLiteral("-e%1").arg(e), e + 1, 0.5f, e, when, season);
        store.save();
        // The number is printed only after waitForWrites returns without error, so every number
        // the parent reads belongs to a save already committed; std::endl flushes it at once.
        if (store.waitForWrites())
            return 3;
        std::cout << i + 1 << std::endl;
    }
}

// Collects the ids of every show record, in the order the store returns them.
QStringList showIds(WatchedStore &store) {
    QStringList ids;
    for (const auto &show : store.fetch(WatchedShowData::fetchRequest()).value())
        ids.append(show->id());
    return ids;
}

// A file as the app's first schema wrote it, when a title could have several records.
bool writeFirstSchema(const RawFile &raw) {
    // Version 1 declares no uniqueness on id, which is what lets the inserts below hold three
    // records for "x" and two for "y".
    const QStringList statements{
        QStringLiteral("CREATE TABLE WatchedShowData (pk INTEGER PRIMARY KEY, id TEXT NOT NULL, lastUpdated INTEGER "
                       "NOT NULL, time REAL, progress REAL, type TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX WatchedShowData_id ON WatchedShowData(id)"),
        QStringLiteral("CREATE INDEX WatchedShowData_type ON WatchedShowData(type, lastUpdated)"),
        QStringLiteral("CREATE TABLE WatchedSeasonData (pk INTEGER PRIMARY KEY, showPk INTEGER NOT NULL REFERENCES "
                       "WatchedShowData(pk) ON DELETE CASCADE, id TEXT NOT NULL, lastUpdated INTEGER NOT NULL, "
                       "number INTEGER NOT NULL, totalEpisodesCount INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX WatchedSeasonData_show ON WatchedSeasonData(showPk)"),
        QStringLiteral("CREATE INDEX WatchedSeasonData_id ON WatchedSeasonData(id)"),
        QStringLiteral("CREATE TABLE WatchedEpisodeData (pk INTEGER PRIMARY KEY, seasonPk INTEGER NOT NULL REFERENCES "
                       "WatchedSeasonData(pk) ON DELETE CASCADE, id TEXT NOT NULL, lastUpdated INTEGER NOT NULL, "
                       "number INTEGER NOT NULL, time REAL, progress REAL)"),
        QStringLiteral("CREATE INDEX WatchedEpisodeData_season ON WatchedEpisodeData(seasonPk)"),
        QStringLiteral("CREATE INDEX WatchedEpisodeData_id ON WatchedEpisodeData(id)"),
        QStringLiteral("PRAGMA user_version = 1"),
        // "x" three times (the newest without a season), "y" twice at the same instant, "z" once.
        QStringLiteral("INSERT INTO WatchedShowData (pk, id, lastUpdated, time, progress, type) VALUES "
                       "(1, 'x', 100, 10, 0.1, 'tvshow'), (2, 'x', 300, 30, 0.3, 'tvshow'), "
                       "(3, 'x', 200, 20, 0.2, 'tvshow'), (4, 'y', 500, 1, 0.5, 'movie'), "
                       "(5, 'y', 500, 2, 0.6, 'movie'), (6, 'z', 50, 5, 0.9, 'movie')"),
        QStringLiteral("INSERT INTO WatchedSeasonData VALUES (1, 1, 'x-s1', 100, 1, 10), (2, 3, 'x-s2', 200, 2, 10)"),
        QStringLiteral("INSERT INTO WatchedEpisodeData VALUES (1, 1, 'x-e1', 100, 1, 5, 0.5), "
                       "(2, 2, 'x-e2', 200, 1, 6, 0.6)"),
    };
    // Stops at the first failing statement and returns false, so a half-built file fails the
    // caller's QVERIFY.
    for (const QString &sql : statements) {
        if (!raw.exec(sql))
            return false;
    }
    return true;
}

// A missing or unreadable file reads as empty, the same as an empty one; the link test checks
// existence separately for that reason.
QByteArray contentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each slot works on its own fixture and file; RawFile opens a second, plain SQL connection to
// check what actually reached the disk.
class TestWatchedStore : public QObject {
    Q_OBJECT

private slots:
    // Boundary rows: exactly 0.95f counts as watched, the float just below it does not, NaN never
    // counts and +inf does.
    void watchedTestUsesTheFloatNearestTo095_data() {
        QTest::addColumn<float>("progress");
        QTest::addColumn<bool>("watched");
        QTest::newRow("0.95") << 0.95f << true;
        QTest::newRow("0.9499999") << 0.9499999f << false;
        QTest::newRow("float just below 0.95") << std::nextafter(0.95f, 0.0f) << false;
        QTest::newRow("1.0") << 1.0f << true;
        QTest::newRow("0") << 0.0f << false;
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << false;
        QTest::newRow("+inf") << std::numeric_limits<float>::infinity() << true;
    }
    void watchedTestUsesTheFloatNearestTo095() {
        QFETCH(float, progress);
        QFETCH(bool, watched);
        // isWatchedProgress is checked alone first, then the same value goes through a show and an
        // episode, into the file and back.
        QCOMPARE(isWatchedProgress(progress), watched);

        // The stored value comes back bit for bit, NaN included.
        StoreFixture f;
        QVERIFY(!f.open());
        auto show = f.store->insertShow(QStringLiteral("movie-1"), QStringLiteral("movie"), progress, 12.5,
                                        QDateTime::currentDateTimeUtc());
        // A season of "tv-1" with one episode, "tv-1-e1", carrying the same progress.
        auto season = f.seasonWith(QStringLiteral("tv-1"), 1, {progress});
        QCOMPARE(show->isWatched(), watched);
        QVERIFY(!f.store->save());
        // Reopening drops the in-memory objects, so the fetches below read from the file.
        f.reopen();
        const auto shows = f.store->fetch(WatchedShowData::fetchRequestForId(QStringLiteral("movie-1")));
        QVERIFY(shows.ok());
        QCOMPARE(shows.value().size(), 1);
        QVERIFY(sameFloat(shows.value().first()->progress(), progress));
        QCOMPARE(shows.value().first()->isWatched(), watched);
        const auto episodes = f.store->fetch(WatchedEpisodeData::fetchRequestForId(QStringLiteral("tv-1-e1")));
        QVERIFY(episodes.ok());
        QVERIFY(sameFloat(episodes.value().first()->progress(), progress));
        QCOMPARE(episodes.value().first()->isWatched(), watched);
    }

    // The rows expect progress to be finished episodes over the total, finished meaning the 0.95
    // rule: 3 of 3 gives 1.0, 4 of 3 gives 1.33, and a total of 0 gives 0/0 = NaN or 1/0 = +inf.
    // Completed holds only when finished equals the total, so 4 of 3 is watched yet not completed,
    // and 0 of 0 is completed.
    void seasonProgressAndCompletion_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QList<float>>("episodes");
        QTest::addColumn<float>("progress");
        QTest::addColumn<bool>("watched");
        QTest::addColumn<bool>("completed");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("3 of 3 finished") << qint64(3) << QList<float>{1, 0.95f, 1} << 1.0f << true << true;
        QTest::newRow("4 finished of 3") << qint64(3) << QList<float>{1, 1, 1, 1} << 4.0f / 3.0f << true << false;
        QTest::newRow("2 of 3 finished, 1 started")
            << qint64(3) << QList<float>{1, 1, 0.9499999f} << 2.0f / 3.0f << false << false;
        QTest::newRow("total 0, none finished") << qint64(0) << QList<float>{0.5f} << nan << false << true;
        QTest::newRow("total 0, no episodes") << qint64(0) << QList<float>{} << nan << false << true;
        QTest::newRow("total 0, one finished") << qint64(0) << QList<float>{1} << inf << true << false;
        QTest::newRow("20 of 20") << qint64(20) << QList<float>(20, 1.0f) << 1.0f << true << true;
    }
    void seasonProgressAndCompletion() {
        QFETCH(qint64, total);
        QFETCH(QList<float>, episodes);
        QFETCH(float, progress);
        QFETCH(bool, watched);
        QFETCH(bool, completed);
        StoreFixture f;
        QVERIFY(!f.open());
        // Used twice, so the same expectations hold for the season just built and for the one read
        // back from the file.
        const auto check = [&](const std::shared_ptr<WatchedSeasonData> &season) {
            QVERIFY(season);
            // An expected NaN cannot be compared for equality, so it is checked with isnan.
            if (std::isnan(progress))
                QVERIFY(std::isnan(season->progress()));
            else
                QCOMPARE(season->progress(), progress);
            QCOMPARE(season->isWatched(), watched);
            QCOMPARE(season->isCompleted(), completed);
            // Every episode given is kept, even past the total.
            QCOMPARE(season->episodes().size(), episodes.size());
        };
        check(f.seasonWith(QStringLiteral("tv"), total, episodes));
        f.reopen(); // the same answers from the file, episodes read back through the relationship
        const auto seasons = f.store->fetch(WatchedSeasonData::fetchRequestForShowId(QStringLiteral("tv")));
        QVERIFY(seasons.ok());
        QCOMPARE(seasons.value().size(), 1);
        check(seasons.value().first());
    }

    void latestEpisodeAndSeasonTakeTheNewest() {
        StoreFixture f;
        QVERIFY(!f.open());
        const auto t1 = QDateTime::currentDateTimeUtc().addSecs(-100);
        const auto t2 = t1.addSecs(50);
        auto show = f.store->insertShow(QStringLiteral("tv"), QStringLiteral("tvshow"), 0, 0, t1);
        // A season with no episodes has no latest episode.
        auto empty = f.store->insertSeason(QStringLiteral("s-empty"), 3, 5, t1, show);
        auto older = f.store->insertSeason(QStringLiteral("s1"), 1, 5, t1, show);
        auto newer = f.store->insertSeason(QStringLiteral("s2"), 2, 5, t2, show);
        auto only = f.store->insertEpisode(QStringLiteral("e1"), 1, 1, 0, t1, older);
        f.store->insertEpisode(QStringLiteral("e2"), 1, 0.2f, 0, t1, newer);
        // "e3" at t2 is the newest episode of "s2"; "e4" at t1+10 is later than "e2" but older
        // than "e3".
        auto latest = f.store->insertEpisode(QStringLiteral("e3"), 2, 0.3f, 0, t2, newer);
        f.store->insertEpisode(QStringLiteral("e4"), 3, 0.4f, 0, t1.addSecs(10), newer);

        QCOMPARE(empty->latestEpisode(), nullptr);
        QCOMPARE(older->latestEpisode(), only);
        QCOMPARE(newer->latestEpisode(), latest);
        // latestWatchedSeason picks by date whatever the order of the list; an empty list gives
        // null.
        QCOMPARE(latestWatchedSeason({}), nullptr);
        QCOMPARE(latestWatchedSeason({older, newer}), newer);
        QCOMPARE(latestWatchedSeason({newer, older}), newer);
        QCOMPARE(show->seasonNumbered(2), newer);
        // seasonNumbered matches the season number, and there is no season 4.
        QCOMPARE(show->seasonNumbered(4), nullptr);
        QVERIFY(!f.store->save());

        f.reopen();
        auto stored = f.store->fetch(WatchedShowData::fetchRequestForId(QStringLiteral("tv"))).value().first();
        QCOMPARE(stored->seasons().size(), 3);
        QCOMPARE(latestWatchedSeason(stored->seasons())->id(), QStringLiteral("s2"));
        QCOMPARE(stored->seasonNumbered(2)->latestEpisode()->id(), QStringLiteral("e3"));
        // After reopen a season's show() is the same object as the fetched show, not a second
        // copy.
        QCOMPARE(stored->seasonNumbered(2)->show(), stored);

        // A movie has no seasons at all.
        auto movie = f.store->insertShow(QStringLiteral("movie"), QStringLiteral("movie"), 0, 0, t1);
        QVERIFY(movie->seasons().isEmpty());
        QCOMPARE(movie->seasonNumbered(1), nullptr);
    }

    void oneObjectPerRecordAndUnsavedChangesWin() {
        StoreFixture f;
        QVERIFY(!f.open());
        f.seasonWith(QStringLiteral("tv"), 2, {0.5f});
        f.reopen();
        const auto request = WatchedEpisodeData::fetchRequestForId(QStringLiteral("tv-e1"));
        auto first = f.store->fetch(request).value().first();
        // The episode read from the file is edited without saving.
        first->setProgress(0.75f);
        auto again = f.store->fetch(request).value().first();
        // A second fetch hands back the same object, so it reads the unsaved 0.75 and not the
        // file's 0.5.
        QCOMPARE(again, first);
        QCOMPARE(again->progress(), 0.75f);
        // Reached through its season, the episode is still that same object.
        QCOMPARE(first->season()->episodes().first(), first);

        // A new record is found before it is saved.
        auto movie =
            f.store->insertShow(QStringLiteral("m"), QStringLiteral("movie"), 0.1f, 1, QDateTime::currentDateTimeUtc());
        QCOMPARE(f.store->fetch(WatchedShowData::fetchRequestForId(QStringLiteral("m"))).value(),
                 QList<std::shared_ptr<WatchedShowData>>{movie});
        // hasChanges is true with the new record pending and false once save returns.
        QVERIFY(f.store->hasChanges());
        QVERIFY(!f.store->save());
        QVERIFY(!f.store->hasChanges());
        f.reopen();
        // After reopen both the edit and the new record come from the file.
        QCOMPARE(f.store->fetch(request).value().first()->progress(), 0.75f);
        QCOMPARE(f.store->fetch(WatchedShowData::fetchRequestForId(QStringLiteral("m"))).value().size(), 1);
    }

    void idsAreBoundNotSpliced() {
        StoreFixture f;
        QVERIFY(!f.open());
        // An id made of quotes and SQL text; pasted into a statement it would break it or drop the
        // table.
        const QString hostile = QStringLiteral("x' OR '1'='1\"; DROP TABLE WatchedShowData;--");
        f.store->insertShow(QStringLiteral("plain"), QStringLiteral("movie"), 0, 0, QDateTime::currentDateTimeUtc());
        f.store->insertShow(hostile, QStringLiteral("movie"), 0, 0, QDateTime::currentDateTimeUtc());
        f.store->insertShow(QStringLiteral("Příliš žluťoučký"), QStringLiteral("movie"), 0, 0,
                            QDateTime::currentDateTimeUtc());
        QVERIFY(!f.store->save());
        f.reopen();
        const auto found = f.store->fetch(WatchedShowData::fetchRequestForId(hostile));
        QVERIFY(found.ok());
        // Found exactly once, by its full text.
        QCOMPARE(found.value().size(), 1);
        QCOMPARE(found.value().first()->id(), hostile);
        // Non-ASCII text round-trips and is found by id.
        QCOMPARE(f.store->fetch(WatchedShowData::fetchRequestForId(QStringLiteral("Příliš žluťoučký"))).value().size(),
                 1);
        // A type text that would match every row if spliced into SQL matches nothing.
        QCOMPARE(f.store->fetch(WatchedShowData::fetchRequestForTypeText(QStringLiteral("' OR 1=1 --"))).value().size(),
                 0);
        // The raw count of 3 shows the table still exists with every row.
        QCOMPARE(RawFile(f.path).count(QStringLiteral("WatchedShowData")), 3);
    }

    void fetchByTypeIsNewestFirstAndStarMatchesNothing() {
        StoreFixture f;
        QVERIFY(!f.open());
        const auto t = QDateTime::currentDateTimeUtc();
        f.store->insertShow(QStringLiteral("old"), QStringLiteral("movie"), 0, 0, t.addSecs(-30));
        f.store->insertShow(QStringLiteral("new"), QStringLiteral("movie"), 0, 0, t);
        f.store->insertShow(QStringLiteral("tv"), QStringLiteral("tvshow"), 0, 0, t.addSecs(5));
        f.store->insertShow(QStringLiteral("mid"), QStringLiteral("movie"), 0, 0, t.addSecs(-10));
        const auto ids = [&f](const QString &type) {
            QStringList ids;
            const auto shows = f.store->fetch(WatchedShowData::fetchRequestForTypeText(type));
            for (const auto &show : shows.value())
                ids.append(show->id());
            return ids;
        };
        // Unsaved records are already newest first: "new" at t, "mid" at t-10, "old" at t-30; "tv"
        // at t+5 is left out by type.
        QCOMPARE(ids(QStringLiteral("movie")), (QStringList{"new", "mid", "old"})); // unsaved
        QVERIFY(!f.store->save());
        f.reopen();
        QCOMPARE(ids(QStringLiteral("movie")), (QStringList{"new", "mid", "old"}));
        QCOMPARE(ids(QStringLiteral("tvshow")), QStringList{"tv"});
        // "*" is compared as text, not as a wildcard.
        QVERIFY(ids(QStringLiteral("*")).isEmpty());
        // fetchRequest() with no filter returns all four shows, the tvshow included.
        QCOMPARE(f.store->fetch(WatchedShowData::fetchRequest()).value().size(), 4);
    }

    void deletingAShowRemovesItsSeasonsAndEpisodes() {
        StoreFixture f;
        QVERIFY(!f.open());
        f.seasonWith(QStringLiteral("gone"), 3, {1, 1});
        f.seasonWith(QStringLiteral("kept"), 3, {1});
        // Reopened so the deletion starts from records read from the file.
        f.reopen();
        auto show = f.store->fetch(WatchedShowData::fetchRequestForId(QStringLiteral("gone"))).value().first();
        auto season = show->seasons().first();
        // The deletion takes effect in memory at once: the show and its season are deleted and the
        // episode is no longer found, all before the save.
        f.store->deleteRecord(show);
        QVERIFY(show->isDeleted());
        QVERIFY(season->isDeleted());
        QVERIFY(f.store->fetch(WatchedEpisodeData::fetchRequestForId(QStringLiteral("gone-e1"))).value().isEmpty());
        QVERIFY(!f.store->save());
        // waitForWrites lets the writer commit before RawFile reads; the one row left in each
        // table belongs to "kept".
        QVERIFY(!f.store->waitForWrites());
        RawFile raw(f.path);
        QCOMPARE(raw.count(QStringLiteral("WatchedShowData")), 1);
        QCOMPARE(raw.count(QStringLiteral("WatchedSeasonData")), 1);
        QCOMPARE(raw.count(QStringLiteral("WatchedEpisodeData")), 1);
        // A write to a deleted record goes nowhere.
        show->setProgress(1);
        // A write to a deleted record leaves the store with no changes to save.
        QVERIFY(!f.store->hasChanges());
    }

    void deletingAnEpisodeKeepsItsSeasonAndShow() {
        StoreFixture f;
        QVERIFY(!f.open());
        auto season = f.seasonWith(QStringLiteral("tv"), 2, {1, 1});
        // Total 2 with two finished episodes counts as completed.
        QVERIFY(season->isCompleted());
        auto episode = season->episodes().first();
        QSignalSpy seasonChanged(season.get(), &WatchedEntity::changed);
        f.store->deleteRecord(episode);
        QVERIFY(!f.store->save());
        // The season announces a change although only its episode was deleted.
        QVERIFY(!seasonChanged.isEmpty());
        QCOMPARE(season->episodes().size(), 1);
        // One finished of 2 left: no longer completed.
        QVERIFY(!season->isCompleted());
        f.reopen();
        const auto seasons = f.store->fetch(WatchedSeasonData::fetchRequestForShowId(QStringLiteral("tv"))).value();
        QCOMPARE(seasons.size(), 1);
        QCOMPARE(seasons.first()->episodes().size(), 1);
        // After reopen the season still links to its show.
        QCOMPARE(seasons.first()->show()->id(), QStringLiteral("tv"));
    }

    void deleteAllRemovesEverythingAndNothingComesBack() {
        StoreFixture f;
        QVERIFY(!f.open());
        auto season = f.seasonWith(QStringLiteral("tv"), 2, {1, 0.5f});
        auto show = season->show();
        auto episode = season->episodes().first();
        // An unsaved record and, below, an unsaved edit: deleteAllShows must cover both.
        auto unsaved = f.store->insertShow(QStringLiteral("unsaved"), QStringLiteral("movie"), 0, 0,
                                           QDateTime::currentDateTimeUtc());
        show->setProgress(0.3f); // changed, not saved
        QSignalSpy changed(f.store.get(), &WatchedStore::changed);

        // No save is called: the raw counts below are already zero.
        QVERIFY(!f.store->deleteAllShows());
        // One changed signal flagged everythingDeleted, not one per record.
        QCOMPARE(changed.size(), 1);
        QVERIFY(changed.first().first().value<WatchedChanges>().everythingDeleted);
        for (const auto &record : QList<std::shared_ptr<WatchedEntity>>{show, season, episode, unsaved})
            QVERIFY(record->isDeleted());
        // The pending edit and the unsaved record are dropped, so nothing is left to save.
        QVERIFY(!f.store->hasChanges());
        {
            // Held in a block so this connection closes before the store goes on.
            RawFile raw(f.path);
            QCOMPARE(raw.count(QStringLiteral("WatchedShowData")), 0);
            QCOMPARE(raw.count(QStringLiteral("WatchedSeasonData")), 0);
            QCOMPARE(raw.count(QStringLiteral("WatchedEpisodeData")), 0);
        }
        // Stale references written to and saved bring nothing back.
        episode->setProgress(1);
        show->setLastUpdated(QDateTime::currentDateTimeUtc());
        // Linking the stale episode back to the stale season is one more write that must bring
        // nothing back.
        season->addEpisodesObject(episode);
        QVERIFY(!f.store->save());
        QVERIFY(f.store->fetch(WatchedShowData::fetchRequest()).value().isEmpty());
        QVERIFY(f.store->fetch(WatchedEpisodeData::fetchRequest()).value().isEmpty());
        f.reopen();
        QVERIFY(f.store->fetch(WatchedShowData::fetchRequest()).value().isEmpty());
        QVERIFY(f.store->fetch(WatchedSeasonData::fetchRequest()).value().isEmpty());

        // The store is usable afterwards.
        f.seasonWith(QStringLiteral("after"), 1, {1});
        // After reopen the one new show is read from the file.
        f.reopen();
        QCOMPARE(f.store->fetch(WatchedShowData::fetchRequest()).value().size(), 1);
    }

    void staleRecordsReadNothingOfRowsThatReuseTheirPlace() {
        StoreFixture f;
        QVERIFY(!f.open());
        f.seasonWith(QStringLiteral("old"), 1, {1});
        // Reopened so that the old objects below are read fresh from the file.
        f.reopen(); // nothing of the old links in memory
        const auto oldShow = f.store->fetch(WatchedShowData::fetchRequestForId(QStringLiteral("old"))).value().first();
        const auto oldEpisode =
            f.store->fetch(WatchedEpisodeData::fetchRequestForId(QStringLiteral("old-e1"))).value().first();
        // After this the old objects' row numbers are free for the next inserts.
        QVERIFY(!f.store->deleteAllShows());

        // The emptied tables hand the same row numbers to the next records.
        const auto season = f.seasonWith(QStringLiteral("new"), 1, {0.5f});
        // The stale show has no seasons and the stale episode no season, although new rows now
        // hold their row numbers.
        QVERIFY(oldShow->seasons().isEmpty());
        QCOMPARE(oldEpisode->season(), nullptr);
        QCOMPARE(season->show()->id(), QStringLiteral("new"));
        const auto seasons = f.store->fetch(WatchedSeasonData::fetchRequestForShowId(QStringLiteral("new"))).value();
        // The season query finds only the new season object.
        QCOMPARE(seasons, (QList<std::shared_ptr<WatchedSeasonData>>{season}));
    }

    void readOnlyFileFailsTheSaveAndKeepsTheHistory() {
        StoreFixture f;
        QVERIFY(!f.open());
        f.seasonWith(QStringLiteral("tv"), 2, {0.5f});
        // Closed before the permission change, so the reopen meets the read-only file.
        f.store->close();
        // Owner and group may read, nobody may write.
        QVERIFY(QFile::setPermissions(f.path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        f.reopen();
        // A read-only file still opens, and its records can be read.
        QVERIFY(f.store->isOpen());

        auto episode = f.store->fetch(WatchedEpisodeData::fetchRequestForId(QStringLiteral("tv-e1"))).value().first();
        episode->setProgress(1);
        auto movie = f.store->insertShow(QStringLiteral("movie"), QStringLiteral("movie"), 1, 2,
                                         QDateTime::currentDateTimeUtc());
        std::optional<WatchedStoreError> reported;
        // save itself returns no error; the failure arrives only through the callback.
        QVERIFY(!f.store->save([&reported](const auto &error) { reported = error; }));
        // Never writable in this run: reported, then given up, so nothing waits for a later save.
        QCOMPARE(f.store->waitForWrites(), std::nullopt);
        QVERIFY(reported);
        QCOMPARE(reported->kind, WatchedStoreError::Kind::Save);
        // Given up: no change stays pending, neither the episode's edit nor the movie.
        QVERIFY(!f.store->hasChanges());
        // deleteAllShows returns an error, and the episode is not marked deleted.
        QVERIFY(f.store->deleteAllShows().has_value()); // the history cannot be erased either
        QVERIFY(!episode->isDeleted());

        f.store->close();
        // Write permission is given back before the raw checks.
        QVERIFY(QFile::setPermissions(f.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        RawFile raw(f.path);
        QCOMPARE(raw.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(raw.count(QStringLiteral("WatchedShowData")), 1);
        QCOMPARE(raw.count(QStringLiteral("WatchedEpisodeData")), 1);
        // The file is intact and unchanged: one show, one episode, its progress still 0.5.
        QCOMPARE(raw.value(QStringLiteral("SELECT progress FROM WatchedEpisodeData")).toDouble(), 0.5);
    }

    void fileHasWalForeignKeysAndSchemaVersion() {
        StoreFixture f;
        QVERIFY(!f.open());
        f.seasonWith(QStringLiteral("tv"), 1, {1});
        // Waits for the writer so that RawFile sees the committed rows.
        QVERIFY(!f.store->waitForWrites());
        RawFile raw(f.path);
        QCOMPARE(raw.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        QCOMPARE(raw.value(QStringLiteral("PRAGMA user_version")).toInt(), WatchedStore::kSchemaVersion);
        // The file itself refuses an episode without a season and cascades a show's deletion.
        QVERIFY(raw.exec(QStringLiteral("PRAGMA foreign_keys = ON")));
        QVERIFY(!raw.exec(QStringLiteral(
            "INSERT INTO WatchedEpisodeData (seasonPk, id, lastUpdated, number) VALUES (999, 'x', 0, 1)")));
        QVERIFY(raw.exec(QStringLiteral("DELETE FROM WatchedShowData")));
        // Deleting the shows cascades through the season to the episode.
        QCOMPARE(raw.count(QStringLiteral("WatchedEpisodeData")), 0);
    }

    void newerSchemaIsNotOpened() {
        StoreFixture f;
        QVERIFY(!f.open());
        f.seasonWith(QStringLiteral("tv"), 1, {1});
        f.store->close();
        // A version above kSchemaVersion.
        QVERIFY(RawFile(f.path).exec(QStringLiteral("PRAGMA user_version = 99")));
        const auto error = f.open();
        QVERIFY(error);
        QCOMPARE(error->kind, WatchedStoreError::Kind::NewerSchema);
        QVERIFY(!f.store->isOpen());
        // The store stays closed, every fetch fails, and the file keeps its episode.
        QVERIFY(!f.store->fetch(WatchedShowData::fetchRequest()).ok());
        QCOMPARE(RawFile(f.path).count(QStringLiteral("WatchedEpisodeData")), 1); // untouched
    }

    // While another connection holds the file's write lock, a save still returns at once and shows in
    // memory (the new record found, the deleted one gone); the writer's commit fails and is reported
    // later, and the next save writes the kept one in front of its own.
    void aSaveTakesEffectAtOnceAndIsReportedWhenItsCommitReturns() {
        StoreFixture f;
        QVERIFY(!f.open());
        f.seasonWith(QStringLiteral("gone"), 2, {1});
        // The writer is idle before the blocker takes the lock, so the earlier save is not caught
        // by it.
        QVERIFY(!f.store->waitForWrites());
        RawFile blocker(f.path);
        // BEGIN IMMEDIATE takes SQLite's write lock at once; other connections can still read.
        QVERIFY(blocker.exec(QStringLiteral("BEGIN IMMEDIATE")));

        const auto now = QDateTime::currentDateTimeUtc();
        f.store->deleteRecord(
            f.store->fetch(WatchedShowData::fetchRequestForId(QStringLiteral("gone"))).value().first());
        f.store->insertShow(QStringLiteral("movie"), QStringLiteral("movie"), 0.5f, 60, now);
        QList<std::optional<WatchedStoreError>> reports;
        const auto noteReport = [&reports](const std::optional<WatchedStoreError> &error) { reports.append(error); };
        QVERIFY(!f.store->save(noteReport));
        // The callback has not run yet.
        QVERIFY(reports.isEmpty()); // not before the commit has returned
        // In memory the save already counts: "movie" is found and "gone" is not.
        QCOMPARE(showIds(*f.store), QStringList{u"movie"_s});
        QVERIFY(f.store->fetch(WatchedEpisodeData::fetchRequestForId(QStringLiteral("gone-e1"))).value().isEmpty());
        // The blocker, reading the file, still sees only "gone".
        QCOMPARE(blocker.column(QStringLiteral("SELECT id FROM WatchedShowData")), QStringList{u"gone"_s});

        // The writer gives up waiting for the lock after its busy time-out; one that waited much longer,
        // or for good, would hold every later save back.
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, int(WatchedStoreWriter::kBusyTimeout.count() * 10));
        // A failure report of kind Save, with the changes still pending for another try.
        QVERIFY(reports.first());
        QCOMPARE(reports.first()->kind, WatchedStoreError::Kind::Save);
        QVERIFY(f.store->hasChanges());
        QCOMPARE(showIds(*f.store), QStringList{u"movie"_s});

        // The lock is released before the next save.
        QVERIFY(blocker.exec(QStringLiteral("ROLLBACK")));
        f.store->insertShow(QStringLiteral("second"), QStringLiteral("movie"), 0.1f, 6, now);
        QVERIFY(!f.store->save(noteReport));
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 2, kPatienceMs);
        QCOMPARE(reports.last(), std::nullopt);
        QVERIFY(!f.store->hasChanges());
        RawFile raw(f.path);
        QCOMPARE(raw.column(QStringLiteral("SELECT id FROM WatchedShowData ORDER BY pk")),
                 (QStringList{u"movie"_s, u"second"_s}));
        // "gone"'s episode left the file too: the deletion kept from the failed save went out with
        // the next one.
        QCOMPARE(raw.count(QStringLiteral("WatchedEpisodeData")), 0);
        f.reopen();
        QCOMPARE(showIds(*f.store), (QStringList{u"movie"_s, u"second"_s}));
    }

    // A save the file refuses for good (a trigger aborts one title's row) is reported, given up with a
    // line, and holds no later save back; a save kept after a passing failure (another connection's
    // lock) that goes out with it is still written.
    void aSaveThatCanNeverBeWrittenHoldsNoLaterSaveBack_data() {
        // true: a save that failed on a lock is still pending when the refused save is made.
        QTest::addColumn<bool>("keptInFront");
        QTest::newRow("alone") << false;
        QTest::newRow("behind a kept save") << true;
    }
    void aSaveThatCanNeverBeWrittenHoldsNoLaterSaveBack() {
        QFETCH(bool, keptInFront);
        StoreFixture f;
        QVERIFY(!f.open());
        RawFile raw(f.path);
        // The trigger aborts any insert of "bad", a failure that no retry can get past.
        QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON WatchedShowData WHEN NEW.id = 'bad' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        const auto now = QDateTime::currentDateTimeUtc();
        QList<std::optional<WatchedStoreError>> reports;
        const auto noteReport = [&reports](const std::optional<WatchedStoreError> &error) { reports.append(error); };
        QStringList expected;
        if (keptInFront) {
            // This connection closes at the end of the block, after its ROLLBACK.
            RawFile blocker(f.path);
            QVERIFY(blocker.exec(QStringLiteral("BEGIN IMMEDIATE")));
            f.store->insertShow(u"early"_s, u"movie"_s, 0.2f, 20, now);
            QVERIFY(!f.store->save(noteReport));
            QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, kPatienceMs);
            QVERIFY(reports.first()); // kept: the lock passes
            QVERIFY(f.store->hasChanges());
            QVERIFY(blocker.exec(QStringLiteral("ROLLBACK")));
            expected << u"early"_s;
        }
        const qsizetype before = reports.size();
        // ignoreMessage requires the warning; if it is never logged the test fails.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[CORE-DATA\\] A save that can never be written is "
                                                               "given up: .*refused")));
        f.store->insertShow(u"bad"_s, u"movie"_s, 0.5f, 50, now);
        QVERIFY(!f.store->save(noteReport));
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), before + 1, kPatienceMs);
        QVERIFY(reports.last());
        QCOMPARE(reports.last()->kind, WatchedStoreError::Kind::Save);
        // Given up: nothing pending, and waitForWrites has no error to return.
        QVERIFY(!f.store->hasChanges());
        QCOMPARE(f.store->waitForWrites(), std::nullopt);

        // Three saves after the refused one, each reported with no error.
        for (int i = 0; i < 3; ++i) {
            const QString id = QStringLiteral("good-%1").arg(i);
            f.store->insertShow(id, u"movie"_s, 0.1f * i, i, now);
            QVERIFY(!f.store->save(noteReport));
            expected << id;
        }
        QCOMPARE(f.store->waitForWrites(), std::nullopt);
        // before + 4: one report for "bad", then three empty ones.
        QCOMPARE(reports.size(), before + 4);
        QCOMPARE(reports.mid(before + 1), (QList<std::optional<WatchedStoreError>>(3, std::nullopt)));
        QVERIFY(!f.store->hasChanges());
        // "early" (when kept) and the three good saves reached the file in order; "bad" did not.
        QCOMPARE(raw.column(QStringLiteral("SELECT id FROM WatchedShowData ORDER BY pk")), expected);
        f.reopen();
        QCOMPARE(showIds(*f.store), expected);
    }

    // A save kept because another program held the file's write lock past the busy timeout is written
    // once the lock is gone, without any later save: on its own while the app runs, or at the quit.
    void aSaveKeptBehindALockIsWrittenWithoutALaterOne_data() {
        QTest::addColumn<bool>("atQuit");
        QTest::newRow("while running") << false;
        QTest::newRow("at the quit") << true;
    }
    void aSaveKeptBehindALockIsWrittenWithoutALaterOne() {
        QFETCH(bool, atQuit);
        StoreFixture f;
        QVERIFY(!f.open());
        RawFile raw(f.path);
        QList<std::optional<WatchedStoreError>> reports;
        {
            RawFile blocker(f.path);
            // BEGIN EXCLUSIVE keeps other connections from even reading.
            QVERIFY(blocker.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            f.store->insertShow(u"kept"_s, u"movie"_s, 0.4f, 40, QDateTime::currentDateTimeUtc());
            QVERIFY(!f.store->save([&reports](const auto &error) { reports.append(error); }));
            // Up to 30 s for the first failure to be reported.
            QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 30000);
            QVERIFY(reports.first());
            QVERIFY(blocker.exec(QStringLiteral("ROLLBACK")));
        }
        if (atQuit) {
            // No turn of the loop in between: the quit itself writes it.
            std::optional<WatchedStoreError> unwritten;
            // No turn of the event loop since the lock went: closeWithin writes the kept save and
            // returns with nothing unwritten.
            QVERIFY(f.store->closeWithin(QDeadlineTimer(60000), &unwritten));
            QCOMPARE(unwritten, std::nullopt);
            QVERIFY(!f.store->isOpen());
        } else {
            // No later save is made: the writer writes the kept save by itself.
            QTRY_COMPARE_WITH_TIMEOUT(raw.column(u"SELECT id FROM WatchedShowData"_s), QStringList{u"kept"_s}, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!f.store->hasChanges(), kPatienceMs);
        }
        // The later success is not reported a second time.
        QCOMPARE(reports.size(), 1); // told once, when it first failed
        QCOMPARE(raw.column(u"SELECT id FROM WatchedShowData"_s), QStringList{u"kept"_s});
    }

    // Another program's lock at the quit: a kept save is tried again until the quit's deadline, so it
    // is written when the lock passes in time (2 s into the quit, well past one busy timeout); a lock
    // held through the whole quit ends it by its deadline, the save reported as not written and the
    // file as it was. A try that the file then refuses for good (the other program recorded the same
    // title meanwhile) gives the save up, and it is reported as not written too.
    void aKeptSaveIsTriedUntilTheQuitsDeadline_data() {
        QTest::addColumn<int>("letGoMs"); // after the close begins; -1: once it has ended
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<bool>("sameTitle"); // the other program records "kept" before it lets go
        QTest::newRow("a lock that passes during the quit") << 2000 << 60000 << false;
        QTest::newRow("a lock held through the quit") << -1 << 3000 << false;
        QTest::newRow("the same title recorded during the quit") << 2000 << 60000 << true;
    }
    void aKeptSaveIsTriedUntilTheQuitsDeadline() {
        QFETCH(int, letGoMs);
        QFETCH(int, deadlineMs);
        QFETCH(bool, sameTitle);
        StoreFixture f;
        QVERIFY(!f.open());
        f.seasonWith(u"before"_s, 1, {1});
        QVERIFY(!f.store->waitForWrites());
        // The other program: a connection on a thread of its own, as the close holds this one.
        std::promise<bool> locked;
        std::promise<void> closeBegins;
        std::promise<void> closeEnded;
        std::promise<bool> letGo;
        // The thread takes an exclusive lock and says through locked whether it got it, waits for
        // the close to begin, then until the close ends (letGoMs -1) or letGoMs ms, waking early
        // if the close ends first; then it either commits its own "kept" row or rolls back, and
        // says through letGo whether those statements succeeded.
        std::thread other([&, closeBegun = closeBegins.get_future(), closeOver = closeEnded.get_future()] {
            RawFile blocker(f.path);
            locked.set_value(blocker.exec(u"BEGIN EXCLUSIVE"_s));
            closeBegun.wait();
            if (letGoMs < 0)
                closeOver.wait();
            else
                closeOver.wait_for(std::chrono::milliseconds(letGoMs));
            letGo.set_value(sameTitle ? blocker.exec(u"INSERT INTO WatchedShowData (pk, id, lastUpdated, time, "
                                                     "progress, type) VALUES (1000, 'kept', 0, 7, 0.25, 'movie')"_s) &&
                                            blocker.exec(u"COMMIT"_s)
                                      : blocker.exec(u"ROLLBACK"_s));
        });
        bool begun = false;
        bool ended = false;
        // Sets a promise at most once: std::exchange returns the old flag, and a second set_value
        // would throw.
        const auto tell = [](std::promise<void> &promise, bool &told) {
            if (!std::exchange(told, true))
                promise.set_value();
        };
        // On any exit, including a failed QVERIFY that returns early, the thread is released and
        // joined; a joinable std::thread destroyed unjoined calls std::terminate, and the thread
        // would otherwise wait forever.
        const auto end = qScopeGuard([&] {
            tell(closeBegins, begun);
            tell(closeEnded, ended);
            other.join();
        });
        // The lock is held before the save is made.
        QVERIFY(locked.get_future().get());
        f.store->insertShow(u"kept"_s, u"movie"_s, 0.4f, 40, QDateTime::currentDateTimeUtc());
        QList<std::optional<WatchedStoreError>> reports;
        QVERIFY(!f.store->save([&reports](const auto &error) { reports.append(error); }));
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 30000);
        // The save has failed once and is kept before the close starts.
        QVERIFY(reports.first());

        std::optional<WatchedStoreError> unwritten;
        // The deadline runs from here, before the close begins.
        const QDeadlineTimer deadline(deadlineMs);
        if (sameTitle)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[CORE-DATA\\] A save that can never be "
                                                                  "written is given up: .*UNIQUE"_s));
        tell(closeBegins, begun);
        // closeWithin returns true in every row, even when the save ends up unwritten.
        QVERIFY(f.store->closeWithin(deadline, &unwritten));
        tell(closeEnded, ended);
        // The other connection's statements succeeded.
        QVERIFY(letGo.get_future().get());
        QVERIFY(!f.store->isOpen());
        RawFile raw(f.path);
        if (letGoMs < 0 || sameTitle) {
            QVERIFY(unwritten);
            QCOMPARE(unwritten->kind, WatchedStoreError::Kind::Save);
            // A lock held through the quit leaves a "locked" detail; the other program's "kept"
            // row gives a UNIQUE one.
            QVERIFY2(unwritten->detail.contains(sameTitle ? u"UNIQUE"_s : u"locked"_s), qPrintable(unwritten->detail));
            QCOMPARE(raw.column(u"SELECT id FROM WatchedShowData ORDER BY pk"_s),
                     sameTitle ? (QStringList{u"before"_s, u"kept"_s}) : QStringList{u"before"_s});
            if (sameTitle) // the other program's record, not the save
                QCOMPARE(raw.value(u"SELECT time FROM WatchedShowData WHERE id = 'kept'"_s).toDouble(), 7.0);
        } else {
            // The lock passed 2 s into a 60 s deadline, so the kept save was written.
            QCOMPARE(unwritten, std::nullopt);
            QCOMPARE(raw.column(u"SELECT id FROM WatchedShowData ORDER BY pk"_s),
                     (QStringList{u"before"_s, u"kept"_s}));
        }
    }

    // After the quit's close the file alone, copied without its journal, holds every save, and no
    // journal is left beside it.
    void afterTheQuitTheFileAloneHoldsTheHistory() {
        StoreFixture f;
        QVERIFY(!f.open());
        // Five shows with three episodes each: 5 show rows and 15 episode rows.
        for (int i = 0; i < 5; ++i)
            f.seasonWith(QStringLiteral("show-%1").arg(i), 3, {0.5f, 1, 0.25f});
        std::optional<WatchedStoreError> unwritten;
        QVERIFY(f.store->closeWithin(QDeadlineTimer(60000), &unwritten));
        QCOMPARE(unwritten, std::nullopt);
        // The close leaves neither a -wal nor a -shm file beside the database.
        QVERIFY(!QFile::exists(f.path + u"-wal"_s));
        QVERIFY(!QFile::exists(f.path + u"-shm"_s));
        QTemporaryDir elsewhere;
        const QString copy = elsewhere.filePath(u"Watched.sqlite"_s);
        // Only the main file is copied, so everything counted below is in it.
        QVERIFY(QFile::copy(f.path, copy));
        RawFile raw(copy);
        QCOMPARE(raw.count(u"WatchedShowData"_s), 5);
        QCOMPARE(raw.count(u"WatchedEpisodeData"_s), 15);
    }

    // A writer that does not answer (a disk that stalls) is waited for only until the deadline; the
    // wait and the close can be taken up again once it answers.
    void aWriterThatDoesNotAnswerIsWaitedForOnlyUntilTheDeadline() {
        std::promise<void> answer;
        std::shared_future<void> answered = answer.get_future().share();
        // The callable blocks until answer is set, so the writer stays busy with the submission.
        WatchedStoreWriter writer([answered] { answered.wait(); }); // runs inside the writer's task
        writer.submit(1, {});
        // Both 200 ms deadlines run out while the writer is blocked.
        QVERIFY(!writer.waitUntilIdle(QDeadlineTimer(200)));
        QVERIFY(!writer.close(QDeadlineTimer(200)));
        answer.set_value();
        // Once answered, a close with no deadline succeeds and one report is left for the single
        // submission.
        QVERIFY(writer.close());
        QCOMPARE(writer.takeReports().size(), 1);
    }

    // A second record for a title is refused, whether the first is unsaved or only in the file; one
    // removed and recorded anew in the same save leaves one record, the new one.
    void aTitleHasOneRecord() {
        StoreFixture f;
        QVERIFY(!f.open());
        const auto now = QDateTime::currentDateTimeUtc();
        const QRegularExpression refused(QStringLiteral("one watch record"));
        QVERIFY(f.store->insertShow(QStringLiteral("m"), QStringLiteral("movie"), 0.2f, 10, now));
        QTest::ignoreMessage(QtWarningMsg, refused);
        // The second record for "m" is refused: null back, and a warning.
        QCOMPARE(f.store->insertShow(QStringLiteral("m"), QStringLiteral("movie"), 0.9f, 90, now), nullptr);
        QVERIFY(!f.store->save());
        f.reopen();
        QTest::ignoreMessage(QtWarningMsg, refused);
        // After reopen the record in the file refuses it too, even with another type.
        QCOMPARE(f.store->insertShow(QStringLiteral("m"), QStringLiteral("tvshow"), 0, 0, now), nullptr);

        f.store->deleteRecord(f.store->fetch(WatchedShowData::fetchRequestForId(QStringLiteral("m"))).value().first());
        // Deleted and recorded anew in one save: allowed.
        QVERIFY(f.store->insertShow(QStringLiteral("m"), QStringLiteral("movie"), 0.7f, 70, now));
        QVERIFY(!f.store->save());
        QVERIFY(!f.store->waitForWrites());
        RawFile raw(f.path);
        // One row for "m", with time 70, the new record's.
        QCOMPARE(raw.column(QStringLiteral("SELECT CAST(time AS INTEGER) FROM WatchedShowData WHERE id = 'm'")),
                 QStringList{u"70"_s});
        // The file itself refuses a second "m" row.
        QVERIFY(
            !raw.exec(QStringLiteral("INSERT INTO WatchedShowData (id, lastUpdated, type) VALUES ('m', 0, 'movie')")));
    }

    // An earlier file with several records for a title keeps the newest of each (the later row
    // between equal instants); the others go with their seasons and episodes.
    void anEarlierFileKeepsTheNewestRecordOfEachTitle() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Watched.sqlite"));
        // A version 1 file, written before the store opens it.
        QVERIFY(writeFirstSchema(RawFile(path)));
        {
            WatchedStore store;
            QVERIFY(!store.open(path));
            // "x" keeps pk 2, lastUpdated 300, time 30; "y" is tied at 500 and keeps the later
            // row, pk 5, time 2.
            QCOMPARE(store.fetch(WatchedShowData::fetchRequestForId(QStringLiteral("x"))).value().first()->time(),
                     30.0);
            QCOMPARE(store.fetch(WatchedShowData::fetchRequestForId(QStringLiteral("y"))).value().first()->time(), 2.0);
        }
        RawFile raw(path);
        QCOMPARE(
            raw.column(QStringLiteral("SELECT id || ':' || CAST(time AS INTEGER) FROM WatchedShowData ORDER BY id")),
            (QStringList{u"x:30"_s, u"y:2"_s, u"z:5"_s}));
        // Both seasons belonged to pks 1 and 3, records of "x" that were dropped, so seasons and
        // episodes all went with them.
        QCOMPARE(raw.count(QStringLiteral("WatchedSeasonData")), 0);
        QCOMPARE(raw.count(QStringLiteral("WatchedEpisodeData")), 0);
        QCOMPARE(raw.value(QStringLiteral("PRAGMA user_version")).toInt(), WatchedStore::kSchemaVersion);
        QCOMPARE(raw.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // A migration that cannot finish (here a trigger of the file refuses the deletion) leaves every
    // record and the file's version as they were.
    void aFailedMigrationLeavesTheFileAsItWas() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Watched.sqlite"));
        {
            RawFile raw(path);
            QVERIFY(writeFirstSchema(raw));
            // The trigger refuses any deletion from WatchedShowData.
            QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON WatchedShowData "
                                            "BEGIN SELECT RAISE(ABORT, 'kept'); END")));
        }
        WatchedStore store;
        const auto error = store.open(path);
        QVERIFY(error);
        // The store reports NotOpen and stays closed.
        QCOMPARE(error->kind, WatchedStoreError::Kind::NotOpen);
        QVERIFY(!store.isOpen());
        RawFile raw(path);
        // Version 1, six shows and two episodes, just as written.
        QCOMPARE(raw.value(QStringLiteral("PRAGMA user_version")).toInt(), 1);
        QCOMPARE(raw.count(QStringLiteral("WatchedShowData")), 6);
        QCOMPARE(raw.count(QStringLiteral("WatchedEpisodeData")), 2);
    }

    // A history file that is a symbolic link is refused with one line and not followed: its target
    // is neither created nor changed. Another program's database is refused and left byte for byte
    // as it was.
    void aLinkOrAnotherProgramsDatabaseIsLeftUntouched_data() {
        QTest::addColumn<QString>("contents");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("another program's database, through a link") << u"foreign"_s << true;
        QTest::newRow("another program's database") << u"foreign"_s << false;
        QTest::newRow("an empty file, through a link") << u"empty"_s << true;
        QTest::newRow("the app's own store, through a link") << u"own"_s << true;
        QTest::newRow("a dangling link") << u"none"_s << true;
    }
    void aLinkOrAnotherProgramsDatabaseIsLeftUntouched() {
        QFETCH(QString, contents);
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        // The target sits in its own folder, apart from the path the service is given.
        const QString target = dir.filePath(QStringLiteral("elsewhere/data.db"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
        if (contents == u"foreign"_s) {
            RawFile raw(target);
            QVERIFY(raw.exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)")));
            QVERIFY(raw.exec(QStringLiteral("INSERT INTO notes (text) VALUES ('keep me')")));
        } else if (contents == u"empty"_s) {
            QFile empty(target);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        } else if (contents == u"own"_s) {
            WatchedStore own;
            QVERIFY(!own.open(target));
            own.insertShow(QStringLiteral("kept"), QStringLiteral("movie"), 0.5f, 1, QDateTime::currentDateTimeUtc());
            own.save();
        }
        // Both existence and bytes are recorded, since contentsOf reads a missing file as empty.
        const bool existed = QFile::exists(target);
        const QByteArray before = contentsOf(target);
        QString path = target;
        if (throughLink) {
            path = dir.filePath(QStringLiteral("Watched.sqlite"));
            QVERIFY(QFile::link(target, path));
        }

        const QString refusal = throughLink ? QStringLiteral("the file is a symbolic link and is not followed")
                                            : QStringLiteral("The watch history file holds another program's data");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[CORE-DATA\\] Core Data failed to load: .*") +
                                                QRegularExpression::escape(refusal)));
        {
            WatchedDataService service(path);
            QVERIFY(!service.container().isOpen());
            // A service whose store did not open is still asked to create and save; neither may
            // touch the file.
            service.createShow(QStringLiteral("new"), MirelKit::VxMediaType::movie, {}, 0.1f, 2);
            service.save();
        }
        QCOMPARE(QFile::exists(target), existed);
        QCOMPARE(contentsOf(target), before);
        // No journal appears beside the target either.
        QVERIFY(!QFile::exists(target + u"-wal"_s));
        // The link itself is left in place, not replaced by a file.
        QCOMPARE(QFileInfo(path).isSymLink(), throughLink);
        if (contents == u"foreign"_s)
            QCOMPARE(RawFile(target).column(QStringLiteral("SELECT text FROM notes")), QStringList{u"keep me"_s});
    }

    void killDuringSaveLoopLeavesAConsistentPrefix_data() {
        QTest::addColumn<int>("savesBeforeKill");
        QTest::newRow("after 5 saves") << 5;
        QTest::newRow("after 40 saves") << 40;
        QTest::newRow("after 120 saves") << 120;
    }
    void killDuringSaveLoopLeavesAConsistentPrefix() {
        QFETCH(int, savesBeforeKill);
        StoreFixture f;
        QProcess child;
        // The child is this same test binary started in its save-loop mode.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-loop"), f.path});
        QVERIFY(child.waitForStarted());
        int committed = 0;
        QByteArray pending;
        while (committed < savesBeforeKill) {
            QVERIFY2(child.waitForReadyRead(20000), "the child stopped reporting saves");
            pending += child.readAllStandardOutput();
            const auto lines = pending.split('\n');
            for (int i = lines.size() - 2; i >= 0 && committed < lines.at(i).toInt(); --i)
                committed = lines.at(i).toInt();
            pending = lines.last();
        }
        // Killed while it keeps saving, mostly in the middle of a save.
        child.kill();
        QVERIFY(child.waitForFinished());
        // A killed process reports CrashExit.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        RawFile raw(f.path);
        QCOMPARE(raw.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // foreign_key_check returning no rows means no season or episode points at a missing
        // parent.
        QVERIFY(raw.column(QStringLiteral("PRAGMA foreign_key_check")).isEmpty());
        // Every save is there whole or not at all, in order, and none reported as done is lost.
        const qint64 shows = raw.count(QStringLiteral("WatchedShowData"));
        // The child may have committed a save it had not yet reported, so the file can hold more
        // than committed.
        QVERIFY2(shows >= committed, qPrintable(QStringLiteral("%1 shows, %2 saves").arg(shows).arg(committed)));
        QCOMPARE(raw.count(QStringLiteral("WatchedSeasonData")), shows);
        // 20 episodes for every show, so no save was cut in half.
        QCOMPARE(raw.count(QStringLiteral("WatchedEpisodeData")), shows * kEpisodesPerSave);
        // Counts the shows whose own episodes, reached through their seasons, number other than
        // kEpisodesPerSave; it must be 0.
        QCOMPARE(raw.value(QStringLiteral("SELECT count(*) FROM WatchedShowData s WHERE (SELECT count(*) FROM "
                                          "WatchedEpisodeData e JOIN WatchedSeasonData n ON e.seasonPk = n.pk "
                                          "WHERE n.showPk = s.pk) <> %1")
                               .arg(kEpisodesPerSave))
                     .toInt(),
                 0);
        // "show-" takes five characters, so the number starts at position 6; a highest number of
        // shows - 1 means the saves form an unbroken prefix, such as 41 shows holding show-0 to
        // show-40.
        QCOMPARE(
            raw.value(QStringLiteral("SELECT max(CAST(substr(id, 6) AS INTEGER)) FROM WatchedShowData")).toLongLong(),
            shows - 1);

        // The app opens the file again and goes on.
        StoreFixture later;
        // A fresh fixture opens the killed child's file.
        QVERIFY(!later.store->open(f.path));
        QCOMPARE(later.store->fetch(WatchedShowData::fetchRequest()).value().size(), shows);
    }
};

int main(int argc, char **argv) {
    // Exactly two arguments, the flag and a path, select the child's save loop.
    if (argc == 3 && qstrcmp(argv[1], "--save-loop") == 0) {
        QCoreApplication app(argc, argv);
        return runSaveLoop(QString::fromLocal8Bit(argv[2]));
    }
    // Otherwise the tests run under their own QCoreApplication.
    QCoreApplication app(argc, argv);
    TestWatchedStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_watched_store.moc"
