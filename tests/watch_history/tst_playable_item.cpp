// Catalogue items joined with watch records: ids, and equality by catalogue id plus record identity.
#include "CatalogueItems.h"
#include "Tavio_tvOS/watch_history/PlayableItem.h"
#include "WatchedTestSupport.h"

#include <QSet>
#include <QTest>

using namespace tavio;
using testing_history::StoreFixture;
namespace items = testing_history;

// Checks how PlayableItem and EpisodeWithWatchData decide identity: the catalogue id together with
// which watch-record object is attached.
class TestPlayableItem : public QObject {
    Q_OBJECT

private slots:
    void rootShowsCompareByTitleAndRecordIdentity() {
        // Two separate stores, so that twin is a different record object holding identical values.
        StoreFixture f, other;
        QVERIFY(!f.open());
        QVERIFY(!other.open());
        const auto when = QDateTime::currentDateTimeUtc();
        const auto record = f.store->insertShow(QStringLiteral("m1"), QStringLiteral("movie"), 0.4f, 1, when);
        // Same id and values, another record object.
        const auto twin = other.store->insertShow(QStringLiteral("m1"), QStringLiteral("movie"), 0.4f, 1, when);
        const auto movie = items::show(QStringLiteral("m1"), QStringLiteral("movie"));

        // The same catalogue item with and without a record must differ, even though both report
        // id "m1".
        const auto with = PlayableItem::rootShow({movie, record});
        const auto without = PlayableItem::rootShow({movie, nullptr});
        QVERIFY(!(with == without));
        QCOMPARE(with.id(), QStringLiteral("m1"));
        QCOMPARE(without.id(), QStringLiteral("m1"));
        // A different media type with the same id and the same record still compares equal, so the
        // media type takes no part in equality.
        QVERIFY(with == PlayableItem::rootShow({items::show(QStringLiteral("m1"), QStringLiteral("tvshow")), record}));
        // Equal field values are not enough; twin is another object, so the items differ.
        QVERIFY(!(with == PlayableItem::rootShow({movie, twin})));
        QVERIFY(without == PlayableItem::rootShow({movie, nullptr}));
        QVERIFY(
            !(with == PlayableItem::rootShow({items::show(QStringLiteral("m2"), QStringLiteral("movie")), record})));
    }

    void episodesCompareByEpisodeRecordAndSeason() {
        StoreFixture f;
        QVERIFY(!f.open());
        // One season of show "tv" holding three episodes in total and a single stored episode,
        // tv-e1, at progress 0.5.
        const auto season = f.seasonWith(QStringLiteral("tv"), 3, {0.5f});
        const auto record = season->episodes().first();
        const auto e1 = items::episode(QStringLiteral("e1"), QStringLiteral("tv"), 1, 1);
        const auto s1 = items::season(QStringLiteral("s1"), QStringLiteral("tv"), 1, 3);

        const auto item = PlayableItem::episode({e1, record}, s1);
        QCOMPARE(item.id(), QStringLiteral("e1"));
        QVERIFY(item.asEpisode());
        // An episode item is never also a root show.
        QVERIFY(!item.asRootShow());
        // A copy of the episode with other fields but the same id is the same episode.
        QVERIFY(item == PlayableItem::episode({items::episode(QStringLiteral("e1"), QStringLiteral("x"), 4, 9), record},
                                              items::season(QStringLiteral("s1"), QStringLiteral("x"), 7, 1)));
        // Changing only the season's catalogue id makes the items differ, so the season id is part
        // of an episode's equality.
        QVERIFY(!(item == PlayableItem::episode({e1, record},
                                                items::season(QStringLiteral("s2"), QStringLiteral("tv"), 2, 3))));
        // A missing record on one side is enough to make the items differ.
        QVERIFY(!(item == PlayableItem::episode({e1, nullptr}, s1)));

        // A title whose id happens to be the episode's id is still another case.
        const auto title =
            PlayableItem::rootShow({items::show(QStringLiteral("e1"), QStringLiteral("movie")), nullptr});
        // Ids match, so only the kind of item keeps them apart, and the check runs in both
        // directions.
        QCOMPARE(title.id(), item.id());
        QVERIFY(!(title == item));
        QVERIFY(!(item == title));
    }

    // Whatever equality ignores must be left out of the hash too, or QSet and QHash would keep
    // both copies.
    void episodeJoinsHashConsistentlyWithEquality() {
        StoreFixture f;
        QVERIFY(!f.open());
        const auto record = f.seasonWith(QStringLiteral("tv"), 3, {0.5f})->episodes().first();
        const EpisodeWithWatchData with{items::episode(QStringLiteral("e1"), QStringLiteral("tv"), 1, 1), record};
        const EpisodeWithWatchData copy{items::episode(QStringLiteral("e1"), QStringLiteral("other"), 2, 5), record};
        const EpisodeWithWatchData without{items::episode(QStringLiteral("e1"), QStringLiteral("tv"), 1, 1), nullptr};
        QVERIFY(with == copy);
        QCOMPARE(qHash(with), qHash(copy));
        // The seeded overload has to agree in the same way as the unseeded one.
        QCOMPARE(qHash(with, 7), qHash(copy, 7));
        QVERIFY(!(with == without));
        // The test also expects the record to change the hash, not only equality.
        QVERIFY(qHash(with) != qHash(without));
        // with and copy fold into one entry and without remains separate, giving 2.
        QCOMPARE(QSet<EpisodeWithWatchData>({with, copy, without}).size(), 2);
    }
};

// Runs without a GUI application, since only the core event loop and signals are used.
QTEST_GUILESS_MAIN(TestPlayableItem)
#include "tst_playable_item.moc"
