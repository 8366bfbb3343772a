// Live queries follow the store at once and in place: rows are inserted, moved and removed
// rather than the model being reset, so views keep their delegates and focus.
#include "Tavio_tvOS/watch_history/WatchedQuery.h"
#include "WatchedTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace tavio;
using testing_history::StoreFixture;

namespace {

// Returns the record ids in row order, so one comparison checks both which records the query holds
// and the newest-first order it keeps.
QStringList idsOf(const WatchedQuery &query) {
    return query.ids();
}

} // namespace

// Each slot opens its own StoreFixture and builds its queries on it; QAbstractItemModelTester
// checks every row signal against the model's state, so an insert, move or removal that disagrees
// with rowCount fails the test at once.
class TestWatchedQuery : public QObject {
    Q_OBJECT

private slots:
    void typeQueryFollowsSavesInPlace() {
        StoreFixture f;
        QVERIFY(!f.open());
        const auto t = QDateTime::currentDateTimeUtc();
        auto a = f.store->insertShow(QStringLiteral("a"), QStringLiteral("movie"), 0.2f, 10, t.addSecs(-30));
        auto b = f.store->insertShow(QStringLiteral("b"), QStringLiteral("movie"), 0.4f, 20, t.addSecs(-10));
        QVERIFY(!f.store->save());

        WatchedQuery query(f.store.get(), WatchedShowData::fetchRequestForTypeText(QStringLiteral("movie")));
        QAbstractItemModelTester tester(&query, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Newest lastUpdated first: "b" at t-10 comes before "a" at t-30.
        QCOMPARE(idsOf(query), (QStringList{"b", "a"}));
        // The spies are attached after the initial fetch, so only the signals of later saves are
        // counted.
        QSignalSpy reset(&query, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&query, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(&query, &QAbstractItemModel::rowsMoved);
        QSignalSpy removed(&query, &QAbstractItemModel::rowsRemoved);
        QSignalSpy dataChanged(&query, &QAbstractItemModel::dataChanged);
        QSignalSpy recordsChanged(&query, &WatchedQuery::recordsChanged);

        auto c = f.store->insertShow(QStringLiteral("c"), QStringLiteral("movie"), 0, 0, t);
        // A tvshow dated after every movie: if the type filter let it in, it would land at row 0.
        f.store->insertShow(QStringLiteral("tv"), QStringLiteral("tvshow"), 0, 0, t.addSecs(60));
        QCOMPARE(query.count(), 2); // nothing before the save
        QVERIFY(!f.store->save());
        // "c" at t is the newest movie and enters at the front; "tv" stays out.
        QCOMPARE(idsOf(query), (QStringList{"c", "b", "a"}));
        QCOMPARE(inserted.size(), 1);
        // Argument 1 of rowsInserted is the first inserted row, so the new record went in at row 0
        // and not through a reset.
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(recordsChanged.size(), 1);

        a->setLastUpdated(t.addSecs(5)); // watched again: moves to the front
        QVERIFY(!f.store->save());
        QCOMPARE(idsOf(query), (QStringList{"a", "c", "b"}));
        // One rowsMoved and one recordsChanged for the reorder: "a" goes from row 2 to row 0.
        QCOMPARE(moved.size(), 1);
        QCOMPARE(recordsChanged.size(), 2);

        a->setLastUpdated(t.addSecs(-60)); // an older date: moves to the end
        QVERIFY(!f.store->save());
        QCOMPARE(idsOf(query), (QStringList{"c", "b", "a"}));
        a->setLastUpdated(t.addSecs(5));
        QVERIFY(!f.store->save());
        QCOMPARE(idsOf(query), (QStringList{"a", "c", "b"}));
        // Going to the end and back are two more moves, three in all, and each reorder adds one
        // recordsChanged.
        QCOMPARE(moved.size(), 3);
        QCOMPARE(recordsChanged.size(), 4);

        // Cleared so the spy holds only what this one save emits.
        dataChanged.clear();
        b->setProgress(1); // marked watched: same place, new values
        QVERIFY(!f.store->save());
        QCOMPARE(idsOf(query), (QStringList{"a", "c", "b"}));
        // A value change that keeps the row in place leaves recordsChanged at 4 and is announced
        // only through dataChanged.
        QCOMPARE(recordsChanged.size(), 4);
        QCOMPARE(dataChanged.size(), 1);
        // Row 2 is "b", the record whose progress changed.
        QCOMPARE(dataChanged.first().first().value<QModelIndex>().row(), 2);
        QCOMPARE(query.data(query.index(2), WatchedQuery::IsWatchedRole).toBool(), true);
        // 20.0 is the time passed to insertShow for "b"; RecordRole hands back the very object
        // insertShow returned.
        QCOMPARE(query.data(query.index(2), WatchedQuery::TimeRole).toDouble(), 20.0);
        QCOMPARE(query.data(query.index(2), WatchedQuery::RecordRole).value<QObject *>(), b.get());

        f.store->deleteRecord(c);
        QVERIFY(!f.store->save());
        QCOMPARE(idsOf(query), (QStringList{"a", "b"}));
        QCOMPARE(removed.size(), 1);
        // The removal came as rowsRemoved, and across the whole slot no modelReset was emitted.
        QCOMPARE(reset.size(), 0);
        // recordsAs gives the typed records in row order, the same shared objects the store handed
        // out.
        QCOMPARE(query.recordsAs<WatchedShowData>(), (QList<std::shared_ptr<WatchedShowData>>{a, b}));
    }

    void oneRecordByIdFollowsCreateAndDelete() {
        StoreFixture f;
        QVERIFY(!f.open());
        WatchedQuery query(f.store.get(), WatchedShowData::fetchRequestForId(QStringLiteral("title")));
        QAbstractItemModelTester tester(&query, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy firstChanged(&query, &WatchedQuery::firstChanged);
        // Before any record exists both the typed and the untyped accessor give null.
        QCOMPARE(query.first<WatchedShowData>(), nullptr);
        QCOMPARE(query.firstObject(), nullptr);

        auto show = f.store->insertShow(QStringLiteral("title"), QStringLiteral("movie"), 0.5f, 1,
                                        QDateTime::currentDateTimeUtc());
        // A second title saved in the same save must not become the query's record.
        f.store->insertShow(QStringLiteral("other"), QStringLiteral("movie"), 0.5f, 1, QDateTime::currentDateTimeUtc());
        QVERIFY(!f.store->save());
        QCOMPARE(query.first<WatchedShowData>(), show);
        QCOMPARE(query.first<WatchedEpisodeData>(), nullptr); // asked for the wrong kind
        // One firstChanged: "other" does not match the id and adds none.
        QCOMPARE(firstChanged.size(), 1);
        // Read through the Qt property system, "first" is the same object as the typed accessor
        // returns.
        QCOMPARE(query.property("first").value<WatchedEntity *>(), show.get());

        f.store->deleteRecord(show);
        QVERIFY(!f.store->save());
        QCOMPARE(query.count(), 0);
        // Deleting and saving empties the query and emits firstChanged a second time.
        QCOMPARE(firstChanged.size(), 2);
    }

    void recordDeletedBeforeItsFirstSaveLeavesTheQuery() {
        StoreFixture f;
        QVERIFY(!f.open());
        auto show = f.store->insertShow(QStringLiteral("title"), QStringLiteral("movie"), 0.5f, 1,
                                        QDateTime::currentDateTimeUtc());
        WatchedQuery query(f.store.get(), WatchedShowData::fetchRequestForTypeText(QStringLiteral("movie")));
        QAbstractItemModelTester tester(&query, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The query's first read already includes the record that was inserted but never saved.
        QCOMPARE(query.count(), 1);
        f.store->deleteRecord(show);
        QVERIFY(!f.store->save());
        // Deleted before it ever reached the file, it still leaves the query at the save.
        QCOMPARE(query.count(), 0);
    }

    void seasonMarksFollowTheirEpisodes() {
        StoreFixture f;
        QVERIFY(!f.open());
        // The query is built before any season exists, so it must pick the season up afterwards.
        WatchedQuery seasons(f.store.get(), WatchedSeasonData::fetchRequestForShowId(QStringLiteral("tv")));
        QAbstractItemModelTester tester(&seasons, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto season = f.seasonWith(QStringLiteral("tv"), 2, {1});
        f.seasonWith(QStringLiteral("other-tv"), 2, {1});
        // The season of "other-tv" is not counted.
        QCOMPARE(seasons.count(), 1);
        // Total 2 with one finished episode: 1 / 2 = 0.5.
        QCOMPARE(seasons.data(seasons.index(0), WatchedQuery::ProgressRole).toFloat(), 0.5f);
        QCOMPARE(seasons.data(seasons.index(0), WatchedQuery::NumberRole).toLongLong(), 1);

        QSignalSpy dataChanged(&seasons, &QAbstractItemModel::dataChanged);
        f.store->insertEpisode(QStringLiteral("tv-e2"), 2, 1, 0, QDateTime::currentDateTimeUtc(), season);
        QVERIFY(!f.store->save());
        // The new episode is a different record, yet its save shows as one dataChanged on the
        // season's row: 2 finished of 2 gives 1.0, which is watched.
        QCOMPARE(dataChanged.size(), 1);
        QCOMPARE(seasons.data(seasons.index(0), WatchedQuery::ProgressRole).toFloat(), 1.0f);
        QCOMPARE(seasons.data(seasons.index(0), WatchedQuery::IsWatchedRole).toBool(), true);

        f.store->deleteRecord(season->episodes().first());
        QVERIFY(!f.store->save());
        // Both episodes were finished, so removing either leaves 1 of 2, 0.5, below watched.
        QCOMPARE(dataChanged.size(), 2);
        QCOMPARE(seasons.data(seasons.index(0), WatchedQuery::IsWatchedRole).toBool(), false);
    }

    void seasonMarkFollowsAnEpisodeDeletedByItsId() {
        StoreFixture f;
        QVERIFY(!f.open());
        f.seasonWith(QStringLiteral("tv"), 1, {1});
        f.reopen(); // the episode is found by id, its season not yet read
        WatchedQuery seasons(f.store.get(), WatchedSeasonData::fetchRequestForShowId(QStringLiteral("tv")));
        QCOMPARE(seasons.data(seasons.index(0), WatchedQuery::IsWatchedRole).toBool(), true);
        QSignalSpy dataChanged(&seasons, &QAbstractItemModel::dataChanged);
        // The episode comes from its own fetch by id, so nothing in memory yet joins it to the
        // season row the query shows.
        const auto episode =
            f.store->fetch(WatchedEpisodeData::fetchRequestForId(QStringLiteral("tv-e1"))).value().first();
        f.store->deleteRecord(episode);
        QVERIFY(!f.store->save());
        // The season row is still refreshed, once.
        QCOMPARE(dataChanged.size(), 1);
        QCOMPARE(seasons.data(seasons.index(0), WatchedQuery::IsWatchedRole).toBool(), false);
    }

    void deleteAllEmptiesEveryQueryAtOnce() {
        StoreFixture f;
        QVERIFY(!f.open());
        // One show, one season, two episodes: the four queries below look at different types over
        // the same tree.
        auto season = f.seasonWith(QStringLiteral("tv"), 2, {1, 0.5f});
        auto show = season->show();
        WatchedQuery shows(f.store.get(), WatchedShowData::fetchRequestForTypeText(QStringLiteral("tvshow")));
        WatchedQuery one(f.store.get(), WatchedShowData::fetchRequestForId(QStringLiteral("tv")));
        WatchedQuery seasons(f.store.get(), WatchedSeasonData::fetchRequestForShowId(QStringLiteral("tv")));
        WatchedQuery episode(f.store.get(), WatchedEpisodeData::fetchRequestForId(QStringLiteral("tv-e1")));
        QAbstractItemModelTester tester(&shows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Each query finds exactly one record before the deletion.
        for (const WatchedQuery *query : {&shows, &one, &seasons, &episode})
            QCOMPARE(query->count(), 1);

        // No save call: deleteAllShows empties every query by itself.
        QVERIFY(!f.store->deleteAllShows());
        for (const WatchedQuery *query : {&shows, &one, &seasons, &episode})
            QCOMPARE(query->count(), 0);

        // A screen still holding the old record writes to it: nothing returns.
        show->setProgress(1);
        show->setLastUpdated(QDateTime::currentDateTimeUtc());
        // The save after the stale writes must not bring the show back into any query.
        QVERIFY(!f.store->save());
        for (const WatchedQuery *query : {&shows, &one, &seasons, &episode})
            QCOMPARE(query->count(), 0);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestWatchedQuery)
#include "tst_watched_query.moc"
