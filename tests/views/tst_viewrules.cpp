// The rules behind the shared views: the Play button's label table, the watched marks and the navigation cell's menu
// actions against a real watch-history file.
#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/views/PlayButtonItem.h"
#include "Tavio_tvOS/views/ShowItem.h"
#include "Tavio_tvOS/views/ShowNavigationCellModel.h"
#include "Tavio_tvOS/views/TextViewContent.h"
#include "Tavio_tvOS/views/WatchedMarks.h"
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "tests/views/ShowFixtures.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tavio;

namespace {

// A record kind for the Play button table.
enum class Rec { None, Show, Episode };

// Quiet NaN used as a progress or time in the table rows; the expected results show that a NaN
// progress counts as not watched and a NaN time leaves an empty time line.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

// Registers Rec with the meta-type system so that QTest::addColumn<Rec> and QFETCH can carry it
// through the data rows.
Q_DECLARE_METATYPE(Rec)

class TestViewRules : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Recreated for each test function by init, so every test starts from an empty history file in
    // a fresh temporary folder.
    std::unique_ptr<WatchedDataService> m_history;

    // Dereferences m_history, so it is usable only between init and cleanup.
    WatchedStore &store() { return m_history->container(); }

private Q_SLOTS:
    // Runs before every test function: a new temporary folder and a new database file, so records
    // inserted by one test never reach the next.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_history = std::make_unique<WatchedDataService>(m_dir->filePath(QStringLiteral("Watched.sqlite")));
        // Stops the test at once if the database did not open, instead of letting later inserts
        // fail in less obvious ways.
        QVERIFY(store().isOpen());
    }
    void cleanup() {
        // The service that holds the database file is destroyed before the temporary folder that
        // contains the file is removed.
        m_history.reset();
        m_dir.reset();
    }

    // hasItem false means no item at all, episode 0 selects the movie constructor, and record says
    // whether a stored record backs the item. Times are milliseconds shown as hours, minutes and
    // seconds: 3725000 ms is 3725 s, which is 1h 2m 5s. A show at progress 0.95 is finished
    // ("Start again") while 0.9499 is not.
    void playButtonFollowsTheLabelTable_data() {
        QTest::addColumn<bool>("hasItem");
        QTest::addColumn<Rec>("record");
        QTest::addColumn<int>("episode");
        QTest::addColumn<int>("season");
        QTest::addColumn<float>("progress");
        QTest::addColumn<double>("timeMs");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("subtitle"); // "-" for none
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing to play") << false << Rec::None << 0 << 0 << 0.f << 0. << "Disabled"
                                         << "-" << false;
        QTest::newRow("movie never played") << true << Rec::None << 0 << 0 << 0.f << 0. << "Play"
                                            << "-" << true;
        QTest::newRow("movie finished at exactly 0.95")
            << true << Rec::Show << 0 << 0 << 0.95f << 5000. << "Start again"
            << "-" << true;
        QTest::newRow("movie just short of finished") << true << Rec::Show << 0 << 0 << 0.9499f << 59000. << "Continue"
                                                      << "59s" << true;
        QTest::newRow("movie resumed after an hour") << true << Rec::Show << 0 << 0 << 0.5f << 3725000. << "Continue"
                                                     << "1h 2m 5s" << true;
        QTest::newRow("movie at NaN progress is unfinished")
            << true << Rec::Show << 0 << 0 << kNaN << 61000. << "Continue"
            << "1m 1s" << true;
        // Without a record, season 1 episode 1 reads "Start watching" and any other pair reads
        // "Play next"; the subtitle is the season and episode line.
        QTest::newRow("first episode of the first season")
            << true << Rec::None << 1 << 1 << 0.f << 0. << "Start watching"
            << "Season: 1, Episode: 1" << true;
        QTest::newRow("second episode of season one") << true << Rec::None << 2 << 1 << 0.f << 0. << "Play next"
                                                      << "Season: 1, Episode: 2" << true;
        QTest::newRow("first episode of season two") << true << Rec::None << 1 << 2 << 0.f << 0. << "Play next"
                                                     << "Season: 2, Episode: 1" << true;
        // With an episode record, a finished one drops the time. An unfinished one adds a second
        // line with the time, and units appear only once reached: 59000 ms is "59s", 60000 ms is
        // "1m 0s".
        QTest::newRow("episode finished") << true << Rec::Episode << 3 << 2 << 0.95f << 59000. << "Play again"
                                          << "Season: 2, Episode: 3" << true;
        QTest::newRow("episode under a minute in") << true << Rec::Episode << 3 << 2 << 0.5f << 59000. << "Continue"
                                                   << "Season: 2, Episode: 3\n59s" << true;
        QTest::newRow("episode a minute in") << true << Rec::Episode << 3 << 2 << 0.5f << 60000. << "Continue"
                                             << "Season: 2, Episode: 3\n1m 0s" << true;
        QTest::newRow("episode an hour in") << true << Rec::Episode << 3 << 2 << 0.5f << 3600000. << "Continue"
                                            << "Season: 2, Episode: 3\n1h 0m 0s" << true;
        // A NaN time still produces the newline after the season and episode line, leaving an
        // empty time line.
        QTest::newRow("episode with a time that is no number")
            << true << Rec::Episode << 3 << 2 << 0.5f << double(kNaN) << "Continue"
            << "Season: 2, Episode: 3\n"
            << true;
        // Negative season and episode numbers are not rejected; they are written into the subtitle
        // unchanged.
        QTest::newRow("negative numbers written as they are")
            << true << Rec::None << -1 << -2 << 0.f << 0. << "Play next"
            << "Season: -2, Episode: -1" << true;
    }
    void playButtonFollowsTheLabelTable() {
        QFETCH(bool, hasItem);
        QFETCH(Rec, record);
        QFETCH(int, episode);
        QFETCH(int, season);
        QFETCH(float, progress);
        QFETCH(double, timeMs);
        QFETCH(QString, label);
        QFETCH(QString, subtitle);
        QFETCH(bool, enabled);
        std::optional<PlayButtonItem> item;
        const auto now = QDateTime::currentDateTimeUtc();
        // For the movie path, a Rec::None row passes a null record, which is the never-played
        // movie.
        if (hasItem && episode == 0) {
            item = PlayButtonItem::show(
                record == Rec::Show
                    ? store().insertShow(QStringLiteral("m1"), QStringLiteral("movie"), progress, timeMs, now)
                    : nullptr);
        } else if (hasItem) {
            // Stays null unless the row asks for an episode record, which gives the record-less
            // episode rows.
            std::shared_ptr<WatchedEpisodeData> rec;
            if (record == Rec::Episode) {
                // An episode record hangs off a season, which hangs off a show, so both parents
                // are inserted first.
                auto show = store().insertShow(QStringLiteral("s1"), QStringLiteral("tvshow"), 0, 0, now);
                auto seasonRec = store().insertSeason(QStringLiteral("s1-2"), season, 10, now, show);
                rec = store().insertEpisode(QStringLiteral("s1-2-3"), episode, progress, timeMs, now, seasonRec);
            }
            item = PlayButtonItem::episode(episode, season, rec);
        }
        // item is left empty when hasItem is false, which is the disabled row.
        const PlayButtonContent content = playButtonContent(item);
        QCOMPARE(content.label, label);
        // An absent subtitle becomes "-" so that it can be compared with the table column.
        QCOMPARE(content.subtitle.value_or(QStringLiteral("-")), subtitle);
        QCOMPARE(content.enabled, enabled);
    }

    // The QML side of the button follows its record: a playback saved later changes the label.
    void playButtonModelFollowsTheRecord() {
        // Progress 0.3 and 120000 ms give "Continue" with "2m 0s".
        auto record = store().insertShow(QStringLiteral("m1"), QStringLiteral("movie"), 0.3f, 120000,
                                         QDateTime::currentDateTimeUtc());
        m_history->save();
        PlayButtonModel model;
        QSignalSpy changed(&model, &PlayButtonModel::contentChanged);
        // Before any item is set, the model reports the disabled state.
        QCOMPARE(model.label(), QStringLiteral("Disabled"));
        QVERIFY(!model.enabled());
        model.setItem(QVariant::fromValue(PlayButtonItem::show(record)));
        QCOMPARE(model.label(), QStringLiteral("Continue"));
        QCOMPARE(model.subtitle(), QStringLiteral("2m 0s"));
        // Progress 1.0 is past the finished threshold, so after the save the label becomes "Start
        // again" and the subtitle goes away.
        record->setProgress(1.0f);
        m_history->save();
        QCOMPARE(model.label(), QStringLiteral("Start again"));
        QVERIFY(!model.hasSubtitle());
        // Exactly two changes are expected: one from setItem and one from the save after the
        // progress edit. The first save and the initial state add none.
        QCOMPARE(changed.count(), 2);
        // An empty QVariant clears the item and brings the model back to the disabled label.
        model.setItem(QVariant());
        QCOMPARE(model.label(), QStringLiteral("Disabled"));
    }

    // Focus × watched × progress: the badge follows the watched test, the bar shows only while
    // focused and unfinished, and draws NaN and out-of-range progress clamped.
    void watchedMarksFollowFocusAndProgress_data() {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<float>("progress");
        QTest::addColumn<bool>("watched");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<double>("barValue");
        // Per the rows, 0.95 and above counts as watched. The bar needs focus and an unwatched
        // title. The bar value is clamped to 0..1 with NaN drawn as 0: 1.4 gives 1.0 and -0.2
        // gives 0.0.
        QTest::newRow("half, unfocused") << false << 0.5f << false << false << 0.5;
        QTest::newRow("half, focused") << true << 0.5f << false << true << 0.5;
        QTest::newRow("0.95, unfocused") << false << 0.95f << true << false << 0.95;
        QTest::newRow("0.95, focused: no bar") << true << 0.95f << true << false << 0.95;
        QTest::newRow("over 1, focused: watched") << true << 1.4f << true << false << 1.0;
        QTest::newRow("NaN, focused: unwatched, bar empty") << true << kNaN << false << true << 0.0;
        QTest::newRow("NaN, unfocused") << false << kNaN << false << false << 0.0;
        QTest::newRow("negative, focused") << true << -0.2f << false << true << 0.0;
    }
    void watchedMarksFollowFocusAndProgress() {
        QFETCH(bool, focused);
        QFETCH(float, progress);
        QFETCH(bool, watched);
        QFETCH(bool, bar);
        QFETCH(double, barValue);
        QCOMPARE(isWatchedProgress(progress), watched);
        QCOMPARE(WatchedMarks::showsProgressBar(focused, isWatchedProgress(progress)), bar);
        // The expected value goes through float first, so 0.95, which float cannot hold exactly,
        // matches what comes back from the float progress.
        QCOMPARE(WatchedMarks::barValue(progress), double(float(barValue)));
    }

    // A season with no catalogue episode count has NaN progress: unwatched, bar drawn empty.
    void seasonWithoutEpisodeCountIsUnwatched() {
        const auto now = QDateTime::currentDateTimeUtc();
        auto show = store().insertShow(QStringLiteral("s9"), QStringLiteral("tvshow"), 0, 0, now);
        auto season = store().insertSeason(QStringLiteral("s9-1"), 1, 0, now, show);
        // The season reports NaN rather than 0 for an episode count of 0, so both isWatched and
        // barValue must handle it.
        QVERIFY(std::isnan(season->progress()));
        QVERIFY(!season->isWatched());
        QCOMPARE(WatchedMarks::barValue(season->progress()), 0.0);
    }

    // "Select as watched" on a title without a record creates one; on one with a record it sets only
    // the progress. "Remove the watch history" deletes the record. Every other cell of the same title
    // sees it at once; a reopened file holds it.
    void menuActionsWriteTheHistory() {
        // A title with no artwork and, at this point, no record in the store.
        const ShowItem movie(testing_views::show(QStringLiteral("m-42"), QStringLiteral("movie"), QStringLiteral("M"),
                                                 std::nullopt, std::nullopt));
        // Two cell models share one history service; twin checks that a write made through cell
        // reaches the other cell without any action of its own.
        ShowNavigationCellModel cell, twin;
        cell.setHistory(m_history.get());
        twin.setHistory(m_history.get());
        cell.setShow(movie);
        twin.setShow(movie);
        QVERIFY(!cell.hasRecord());
        // Spies on twin because the change is started from cell.
        QSignalSpy twinChanged(&twin, &ShowNavigationCellModel::recordChanged);

        // Set one second back so the lastUpdated check is not broken by clock granularity.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        cell.selectAsWatched();
        QVERIFY(cell.hasRecord());
        QVERIFY(twin.hasRecord());
        // At least one signal, because the number of emissions for a create is not fixed.
        QVERIFY(twinChanged.count() >= 1);
        // A newly created record has progress 1, time 0, the type taken from the show item, and a
        // current stamp.
        QCOMPARE(twin.record()->progress(), 1.0f);
        QCOMPARE(twin.record()->time(), 0.0);
        QCOMPARE(twin.record()->type(), QStringLiteral("movie"));
        QVERIFY(twin.record()->lastUpdated() >= before);
        QVERIFY(twin.record()->isWatched());

        cell.removeWatchHistory();
        QVERIFY(!cell.hasRecord());
        QVERIFY(!twin.hasRecord());
        // Removing again when no record is left must do nothing.
        cell.removeWatchHistory(); // nothing left: nothing happens
        // The old service is released before a new one opens the same file, which proves the
        // delete reached the disk and not only memory.
        m_history.reset();
        m_history = std::make_unique<WatchedDataService>(m_dir->filePath(QStringLiteral("Watched.sqlite")));
        QCOMPARE(store().fetch(WatchedShowData::fetchRequest()).value().size(), 0);
    }

    void selectAsWatchedKeepsTimeDateAndSeasons() {
        // Stamped three days back so that keeping the date and refreshing it can be told apart.
        const auto stamp = QDateTime::currentDateTimeUtc().addDays(-3);
        auto record = store().insertShow(QStringLiteral("tv-7"), QStringLiteral("tvshow"), 0.4f, 1200, stamp);
        auto season = store().insertSeason(QStringLiteral("tv-7-1"), 1, 10, stamp, record);
        // An unfinished episode under the show; its progress of 0.3 must survive marking the show
        // as watched.
        auto episode = store().insertEpisode(QStringLiteral("tv-7-1-1"), 1, 0.3f, 500, stamp, season);
        m_history->save();
        ShowNavigationCellModel cell;
        cell.setHistory(m_history.get());
        cell.setShow(ShowItem(testing_views::show(QStringLiteral("tv-7"), QStringLiteral("tvshow"), QStringLiteral("T"),
                                                  std::nullopt, std::nullopt)));
        // The cell found the stored record by id; comparing raw pointers shows it holds that same
        // object.
        QCOMPARE(cell.record(), record.get());
        cell.selectAsWatched();
        // Only the show's progress moves to 1. Time 1200, the stamp and the season with its
        // episode stay, and no second show record appears.
        QCOMPARE(record->progress(), 1.0f);
        QCOMPARE(record->time(), 1200.0);
        QCOMPARE(record->lastUpdated(), stamp);
        QCOMPARE(episode->progress(), 0.3f);
        QCOMPARE(season->episodes().size(), 1);
        QCOMPARE(store().fetch(WatchedShowData::fetchRequest()).value().size(), 1);
    }

    // A title has one record: removing its history from the cell leaves none, so no older position
    // can come back.
    void removingATitlesHistoryLeavesNoRecord() {
        const auto now = QDateTime::currentDateTimeUtc();
        store().insertShow(QStringLiteral("dup"), QStringLiteral("movie"), 0.2f, 0, now);
        // Declares the warning before the duplicate insert so that QTest treats it as expected;
        // the pattern matches any message containing that phrase.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("one watch record")));
        // The store refuses a second record for the same id and returns nullptr; the first record,
        // at 0.2, stays.
        QCOMPARE(store().insertShow(QStringLiteral("dup"), QStringLiteral("movie"), 0.6f, 0, now), nullptr);
        m_history->save();
        ShowNavigationCellModel cell;
        cell.setHistory(m_history.get());
        cell.setShow(ShowItem(testing_views::show(QStringLiteral("dup"), QStringLiteral("movie"), QStringLiteral("D"),
                                                  std::nullopt, std::nullopt)));
        // The cell picks up the surviving record at 0.2, not the refused 0.6.
        QCOMPARE(cell.record()->progress(), 0.2f);
        cell.removeWatchHistory();
        QVERIFY(!cell.hasRecord());
        // After the removal, the store holds no show records at all.
        QVERIFY(store().fetch(WatchedShowData::fetchRequest()).value().isEmpty());
    }

    // Contents are equal by kind and payload and hash by payload alone; a resource key goes through
    // the catalogue's prefix, a key through the table, a verbatim text through nothing.
    void textContentsResolveAndCompare() {
        // Three contents with the same payload and different kinds.
        const auto verbatim = TextViewContent::verbatim(QStringLiteral("button_play"));
        const auto key = TextViewContent::key(QStringLiteral("button_play"));
        const auto resource = TextViewContent::resource(QStringLiteral("button_play"));
        QVERIFY(verbatim != key);
        // Unequal values with equal hashes are allowed here because the hash uses only the
        // payload.
        QCOMPARE(qHash(verbatim), qHash(key));
        QCOMPARE(resource, TextViewContent::resource(QStringLiteral("button_play")));
        QCOMPARE(verbatim.shownText(), QStringLiteral("button_play"));
        QCOMPARE(key.shownText(), localized(QStringLiteral("button_play")));
        // With the prefix as set before this test, the resource key resolves to text other than
        // its raw key.
        QVERIFY(resource.shownText() != QStringLiteral("button_play"));
        // Keeps the key's text to show afterwards that changing the resource prefix does not touch
        // keys.
        const QString keyText = key.shownText();
        // The prefix is global state; it is set back to an empty string before the test ends.
        Resource::setTextPrefix(QStringLiteral("none."));
        QCOMPARE(resource.shownText(), QStringLiteral("none.button_play")); // no such key: shown as is
        QCOMPARE(key.shownText(), keyText);                                 // a key goes through no prefix
        Resource::setTextPrefix(QString());
        // A key that is not in the table is shown as the key itself.
        QCOMPARE(TextViewContent::key(QStringLiteral("no-such-key")).shownText(), QStringLiteral("no-such-key"));
        // Style lookups: the section title weight is DemiBold, Headline reports -1, and Inherit
        // sets no colour and a pixel size of 0.
        QCOMPARE(TextViewStyle::weight(TextViewStyle::MoviesStackSectionTitle), int(QFont::DemiBold));
        QCOMPARE(TextViewStyle::weight(TextViewStyle::Headline), -1);
        QVERIFY(!TextViewStyle::setsColor(TextViewStyle::Inherit));
        QCOMPARE(TextViewStyle::pixelSize(TextViewStyle::Inherit), 0);
    }

    // The title's artwork at each quality; nothing for missing artwork or an unknown quality.
    void showItemSizesArtwork() {
        // Both artwork paths carry the "original" size segment, which a quality name rewrites.
        const ShowItem withArt(testing_views::show(QStringLiteral("a"), QStringLiteral("movie"), QStringLiteral("A"),
                                                   QStringLiteral("https://image.tmdb.org/t/p/original/f.jpg"),
                                                   QStringLiteral("https://image.tmdb.org/t/p/original/p.jpg")));
        // "small" swaps the size segment for "w200", "big" keeps "original", and an unknown
        // quality such as "huge" gives an empty URL.
        QCOMPARE(withArt.fanartUrl(QStringLiteral("small")),
                 QUrl(QStringLiteral("https://image.tmdb.org/t/p/w200/f.jpg")));
        QCOMPARE(withArt.posterUrl(QStringLiteral("big")),
                 QUrl(QStringLiteral("https://image.tmdb.org/t/p/original/p.jpg")));
        QVERIFY(withArt.fanartUrl(QStringLiteral("huge")).isEmpty());
        QCOMPARE(withArt.mediaType(), QStringLiteral("movie"));
        const ShowItem bare(testing_views::show(QStringLiteral("b"), QStringLiteral("tvshow"), QStringLiteral("B"),
                                                std::nullopt, std::nullopt));
        // Without artwork, hasFanart is false and every quality gives an empty URL.
        QVERIFY(!bare.hasFanart());
        QVERIFY(bare.fanartUrl(QStringLiteral("medium")).isEmpty());
        // A default-constructed item is not valid.
        QVERIFY(!ShowItem().isValid());
    }
};

// No window is needed, so a non-GUI application runs the slots, with init and cleanup around each
// one.
QTEST_GUILESS_MAIN(TestViewRules)
#include "tst_viewrules.moc"
