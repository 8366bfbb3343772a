// The watch-history service on a real file: its printed failures, the change notification, the
// one-thread rule and deleting the whole history.
#include "CatalogueItems.h"
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "Tavio_tvOS/watch_history/WatchedQuery.h"
#include "WatchedTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <thread>

using namespace tavio;
using testing_history::RawFile;
namespace items = testing_history;

namespace {

// Anchors the expected message at its start, matching the prefix literally, and requires at least
// one more character after it; for example "[CORE-DATA] Fetch show failed: " matches only when
// some error text follows.
QRegularExpression line(const QString &prefix) {
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix) + QStringLiteral(".+$"));
}

// A service on a file in a temporary folder holding one show, season and episode.
struct ServiceFixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Watched.sqlite"));
    // The service is made on the path as soon as the fixture is built, so every test starts from a
    // new file in its own temporary folder.
    std::unique_ptr<WatchedDataService> service = std::make_unique<WatchedDataService>(path);

    // Show and season go straight through the container and the episode through the service; for
    // "a" this saves show a, season a-s1 with 2 episodes in total and episode a-e1.
    void addShow(const QString &id) {
        auto &store = service->container();
        const auto when = QDateTime::currentDateTimeUtc();
        auto show = store.insertShow(id, QStringLiteral("tvshow"), 0, 0, when);
        auto season = store.insertSeason(id + QStringLiteral("-s1"), 1, 2, when, show);
        service->createEpisode(id + QStringLiteral("-e1"), 1, season, 1, 42);
        service->save();
    }
    void reopen() {
        // The old service is destroyed before the new one opens the same file, so two services are
        // never open on it at once.
        service.reset();
        service = std::make_unique<WatchedDataService>(path);
    }
    void makeReadOnly() {
        service.reset();
        // Owner-read only, so the reopened service can still read but every write to the file
        // fails.
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        service = std::make_unique<WatchedDataService>(path);
    }
};

} // namespace

class TestWatchedDataService : public QObject {
    Q_OBJECT

private slots:
    // Any warning the test has not announced with ignoreMessage fails it, so tests with no
    // ignoreMessage also prove that nothing was printed.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void upsertCreatesShowSeasonAndEpisodeInOneSave() {
        ServiceFixture f;
        QSignalSpy changed(f.service.get(), &WatchedDataService::changed);
        const auto before = QDateTime::currentDateTimeUtc();
        // The season record takes the episode's season number (2), not the season's own (5).
        const auto record =
            f.service->upsert(items::episode(QStringLiteral("e1"), QStringLiteral("tv"), 2, 7),
                              items::season(QStringLiteral("s2"), QStringLiteral("tv"), 5, 10), 0.4f, 123.5);
        QVERIFY(record);
        // One upsert gives exactly one change signal and leaves nothing pending, so it saved by
        // itself.
        QCOMPARE(changed.size(), 1);
        QVERIFY(!f.service->container().hasChanges());

        // Reopening drops everything in memory, so the checks below read what is on disk.
        f.reopen();
        const auto show = f.service->fetchShow(QStringLiteral("tv")).value();
        QVERIFY(show);
        QCOMPARE(show->type(), QStringLiteral("tvshow"));
        // A show made by upsert starts at progress 0 and time 0, whatever the episode carries.
        QCOMPARE(show->progress(), 0.0f);
        QCOMPARE(show->time(), 0.0);
        // Allows the stored stamp to be one millisecond below the start time.
        QVERIFY(show->lastUpdated() >= before.addMSecs(-1));
        QCOMPARE(show->seasons().size(), 1);
        const auto season = show->seasons().first();
        QCOMPARE(season->id(), QStringLiteral("s2"));
        QCOMPARE(season->number(), 2);
        QCOMPARE(season->totalEpisodesCount(), 10);
        QVERIFY(season->lastUpdated() >= before.addMSecs(-1));
        QCOMPARE(season->episodes().size(), 1);
        const auto episode = season->episodes().first();
        QCOMPARE(episode->id(), QStringLiteral("e1"));
        QCOMPARE(episode->number(), 7);
        QCOMPARE(episode->progress(), 0.4f);
        QCOMPARE(episode->time(), 123.5);
        QVERIFY(episode->lastUpdated() >= before.addMSecs(-1));
    }

    void upsertAddsEpisodesAndSeasonsToAKnownShow() {
        ServiceFixture f;
        const auto s1 = items::season(QStringLiteral("s1"), QStringLiteral("tv"), 1, 10);
        f.service->upsert(items::episode(QStringLiteral("e1"), QStringLiteral("tv"), 1, 1), s1, 1, 1);
        f.reopen(); // nothing of the show in memory
        const auto show = f.service->fetchShow(QStringLiteral("tv")).value();
        const auto season = show->seasonNumbered(1);
        const auto showBefore = show->lastUpdated();
        const auto seasonBefore = season->lastUpdated();
        // Waits so the stamps set by the next upsert are strictly later than the ones just read.
        QTest::qWait(5);

        // Same season, whose catalogue count has changed meanwhile: the stored count stays.
        const auto e2 = f.service->upsert(items::episode(QStringLiteral("e2"), QStringLiteral("tv"), 1, 2),
                                          items::season(QStringLiteral("s1"), QStringLiteral("tv"), 1, 99), 0.5f, 2);
        // The season object fetched before the upsert gains the episode, so upsert works on the
        // records already in memory instead of loading new copies.
        QCOMPARE(season->episodes().size(), 2);
        QCOMPARE(e2->season(), season);
        QCOMPARE(season->totalEpisodesCount(), 10);
        QVERIFY(season->lastUpdated() > seasonBefore);
        QVERIFY(show->lastUpdated() > showBefore);

        // A new season of the same show.
        f.service->upsert(items::episode(QStringLiteral("e3"), QStringLiteral("tv"), 2, 1),
                          items::season(QStringLiteral("s2"), QStringLiteral("tv"), 2, 8), 0.1f, 3);
        // Reopens again so the second season is checked as stored in the file.
        f.reopen();
        const auto stored = f.service->fetchShow(QStringLiteral("tv")).value();
        QCOMPARE(stored->seasons().size(), 2);
        QCOMPARE(stored->seasonNumbered(1)->episodes().size(), 2);
        QCOMPARE(stored->seasonNumbered(2)->id(), QStringLiteral("s2"));
        QCOMPARE(stored->seasonNumbered(2)->totalEpisodesCount(), 8);
        // Both upserts went into one show row rather than adding another.
        QCOMPARE(RawFile(f.path).count(QStringLiteral("WatchedShowData")), 1);
    }

    void upsertUpdatesAnExistingEpisodeInPlace() {
        ServiceFixture f;
        const auto first =
            f.service->upsert(items::episode(QStringLiteral("e1"), QStringLiteral("tv"), 1, 1),
                              items::season(QStringLiteral("s1"), QStringLiteral("tv"), 1, 10), 0.2f, 20);
        const auto season = first->season();
        const auto show = season->show();
        // Stamps of show, season and episode, each of which must move forward after the second
        // upsert.
        const auto stamps = std::array{show->lastUpdated(), season->lastUpdated(), first->lastUpdated()};
        QTest::qWait(5);
        // Other season and numbers: the record is updated where it belongs, its number kept.
        const auto again =
            f.service->upsert(items::episode(QStringLiteral("e1"), QStringLiteral("other"), 9, 4),
                              items::season(QStringLiteral("s9"), QStringLiteral("other"), 9, 3), 0.96f, 1500);
        // The same record object comes back, not a new one.
        QCOMPARE(again, first);
        QCOMPARE(again->progress(), 0.96f);
        QCOMPARE(again->time(), 1500.0);
        QCOMPARE(again->number(), 1);
        QVERIFY(show->lastUpdated() > stamps[0]);
        QVERIFY(season->lastUpdated() > stamps[1]);
        QVERIFY(again->lastUpdated() > stamps[2]);
        // Waits for the writer to finish and expects no error, so that the separate connection
        // below sees the committed rows.
        QVERIFY(!f.service->container().waitForWrites());
        RawFile raw(f.path);
        QCOMPARE(raw.count(QStringLiteral("WatchedShowData")), 1);
        QCOMPARE(raw.count(QStringLiteral("WatchedSeasonData")), 1);
        QCOMPARE(raw.count(QStringLiteral("WatchedEpisodeData")), 1);
        // Exactly one row of each kind, holding the new progress.
        QCOMPARE(raw.value(QStringLiteral("SELECT progress FROM WatchedEpisodeData")).toFloat(), 0.96f);
    }

    // Renaming the seasons table is expected to print the show fetch message, since that is the
    // message each row names for the table it hides.
    void upsertAfterAFailedReadCreatesNothing_data() {
        QTest::addColumn<QString>("unreadable");
        QTest::addColumn<QString>("printed");
        QTest::newRow("episodes") << QStringLiteral("WatchedEpisodeData")
                                  << QStringLiteral("[CORE-DATA] Fetch episode failed: ");
        QTest::newRow("shows") << QStringLiteral("WatchedShowData")
                               << QStringLiteral("[CORE-DATA] Fetch show failed: ");
        QTest::newRow("seasons") << QStringLiteral("WatchedSeasonData")
                                 << QStringLiteral("[CORE-DATA] Fetch show failed: ");
    }
    void upsertAfterAFailedReadCreatesNothing() {
        QFETCH(QString, unreadable);
        QFETCH(QString, printed);
        ServiceFixture f;
        const auto s1 = items::season(QStringLiteral("s1"), QStringLiteral("tv"), 1, 10);
        f.service->upsert(items::episode(QStringLiteral("e1"), QStringLiteral("tv"), 1, 1), s1, 1, 1);
        // Reopening empties memory, so the next upsert must read the file and hit the hidden
        // table.
        f.reopen();
        RawFile raw(f.path);
        // The table is renamed from the separate connection, behind the service's back.
        QVERIFY(raw.exec(QStringLiteral("ALTER TABLE %1 RENAME TO Hidden").arg(unreadable)));

        QTest::ignoreMessage(QtWarningMsg, line(printed));
        // A failed read makes upsert return no record and leave nothing pending that a later save
        // could write.
        QCOMPARE(f.service->upsert(items::episode(QStringLiteral("e2"), QStringLiteral("tv"), 1, 2), s1, 1, 1),
                 nullptr);
        QVERIFY(!f.service->container().hasChanges());

        QVERIFY(raw.exec(QStringLiteral("ALTER TABLE Hidden RENAME TO %1").arg(unreadable)));
        // With the table back, the same upsert succeeds.
        f.service->upsert(items::episode(QStringLiteral("e2"), QStringLiteral("tv"), 1, 2), s1, 1, 1);
        QVERIFY(!f.service->container().waitForWrites());
        QCOMPARE(raw.count(QStringLiteral("WatchedShowData")), 1);
        QCOMPARE(raw.count(QStringLiteral("WatchedSeasonData")), 1);
        // Still one show and one season, so neither the failed try nor this one made a duplicate.
        QCOMPARE(raw.count(QStringLiteral("WatchedEpisodeData")), 2);
    }

    // Each media type should be stored as the same text as its name.
    void createShowWritesTheMediaTypeText_data() {
        QTest::addColumn<MirelKit::VxMediaType>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("movie") << MirelKit::VxMediaType::movie << QStringLiteral("movie");
        QTest::newRow("tvshow") << MirelKit::VxMediaType::tvshow << QStringLiteral("tvshow");
        QTest::newRow("season") << MirelKit::VxMediaType::season << QStringLiteral("season");
        QTest::newRow("episode") << MirelKit::VxMediaType::episode << QStringLiteral("episode");
    }
    void createShowWritesTheMediaTypeText() {
        QFETCH(MirelKit::VxMediaType, type);
        QFETCH(QString, text);
        ServiceFixture f;
        // Here the progress is 0.25 and the time 60 on a show with no seasons.
        const auto show = f.service->createShow(QStringLiteral("id"), type, {}, 0.25f, 60);
        QVERIFY(show->seasons().isEmpty());
        QVERIFY(f.service->container().hasChanges()); // not saved by itself
        f.service->save();
        f.reopen();
        const auto stored = f.service->fetchShow(QStringLiteral("id")).value();
        QCOMPARE(stored->type(), text);
        QCOMPARE(stored->progress(), 0.25f);
        QCOMPARE(stored->time(), 60.0);
        // The stored text has to parse back into a filter type whose request finds the record.
        const auto listed = f.service->container().fetch(
            WatchedShowData::fetchRequestForType(MirelKit::fromRawValue<MirelKit::VxFilterType>(text).value()));
        QCOMPARE(listed.value().size(), 1);
        // The test expects the request built from the all filter to list nothing here.
        QVERIFY(f.service->container()
                    .fetch(WatchedShowData::fetchRequestForType(MirelKit::VxFilterType::all))
                    .value()
                    .isEmpty());
    }

    void callersWritesToAFetchedRecordAreSaved() {
        ServiceFixture f;
        // A movie played for the first time, then again; then marked watched from its card.
        QCOMPARE(f.service->fetchShow(QStringLiteral("m")).value(), nullptr);
        f.service->createShow(QStringLiteral("m"), MirelKit::VxMediaType::movie, {}, 0.4f, 1200);
        // saveContext also saves what createShow left pending.
        f.service->saveContext();
        const auto movie = f.service->fetchShow(QStringLiteral("m")).value();
        const auto stamp = movie->lastUpdated();
        // The caller writes into the fetched record itself, and only save makes it reach the file.
        movie->setProgress(1);
        f.service->save();
        f.reopen();
        const auto stored = f.service->fetchShow(QStringLiteral("m")).value();
        QCOMPARE(stored->progress(), 1.0f);
        QCOMPARE(stored->time(), 1200.0);
        // setProgress does not touch the stamp.
        QCOMPARE(stored->lastUpdated(), stamp);
        QCOMPARE(RawFile(f.path).count(QStringLiteral("WatchedShowData")), 1);
    }

    // Because of the warning rule set in init, this test fails if any of these calls prints.
    void fetchesWithoutRecordAreSilent() {
        ServiceFixture f;
        const auto show = f.service->fetchShow(QStringLiteral("nothing"));
        QVERIFY(show.ok());
        QCOMPARE(show.value(), nullptr);
        const auto episode = f.service->fetchEpisode(QStringLiteral("nothing"));
        QVERIFY(episode.ok());
        QCOMPARE(episode.value(), nullptr);
        // Deleting everything from an empty store must stay quiet, and so must saving with nothing
        // pending.
        f.service->deleteAll(); // empty store: nothing printed
        f.service->save();
        f.service->saveContext();
    }

    void deleteAllRemovesSeasonsAndEpisodesAndNothingComesBack() {
        ServiceFixture f;
        f.addShow(QStringLiteral("a"));
        f.addShow(QStringLiteral("b"));
        auto show = f.service->fetchShow(QStringLiteral("a")).value();
        auto episode = f.service->fetchEpisode(QStringLiteral("a-e1")).value();
        // Live queries that have to follow the deletion without being rebuilt.
        WatchedQuery shows(&f.service->container(), WatchedShowData::fetchRequestForTypeText(QStringLiteral("tvshow")));
        WatchedQuery seasons(&f.service->container(), WatchedSeasonData::fetchRequestForShowId(QStringLiteral("a")));
        QCOMPARE(shows.count(), 2);
        // Created after the setup saves, so only signals caused by deleteAll are counted.
        QSignalSpy changed(f.service.get(), &WatchedDataService::changed);

        f.service->deleteAll();
        // At least one change is expected; the exact count is not fixed.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(shows.count(), 0);
        QCOMPARE(seasons.count(), 0);
        {
            // The block closes this connection again before the test goes on.
            RawFile raw(f.path);
            QCOMPARE(raw.count(QStringLiteral("WatchedShowData")), 0);
            QCOMPARE(raw.count(QStringLiteral("WatchedSeasonData")), 0);
            QCOMPARE(raw.count(QStringLiteral("WatchedEpisodeData")), 0);
        }
        // The detail screen still holds the record and saves progress into it.
        show->setProgress(0.5f);
        show->setLastUpdated(QDateTime::currentDateTimeUtc());
        episode->setProgress(1);
        // Writes into deleted records are saved without bringing them back: fetches and the live
        // query still find nothing.
        f.service->saveContext();
        QCOMPARE(f.service->fetchShow(QStringLiteral("a")).value(), nullptr);
        QCOMPARE(f.service->fetchEpisode(QStringLiteral("a-e1")).value(), nullptr);
        QCOMPARE(shows.count(), 0);
        // After reopening, the file has no show "a" either.
        f.reopen();
        QCOMPARE(f.service->fetchShow(QStringLiteral("a")).value(), nullptr);
    }

    void deleteRemovesOneRecordAndWhatItOwns() {
        ServiceFixture f;
        f.addShow(QStringLiteral("a"));
        f.addShow(QStringLiteral("b"));
        QSignalSpy changed(f.service.get(), &WatchedDataService::changed);
        f.service->deleteRecord(f.service->fetchShow(QStringLiteral("a")).value());
        // One change for the whole delete, show with its season and episode.
        QCOMPARE(changed.size(), 1);
        f.reopen();
        QCOMPARE(f.service->fetchShow(QStringLiteral("a")).value(), nullptr);
        QCOMPARE(f.service->fetchEpisode(QStringLiteral("a-e1")).value(), nullptr);
        // The other show and its episode are untouched, and only its season row is left.
        QVERIFY(f.service->fetchEpisode(QStringLiteral("b-e1")).value());
        RawFile raw(f.path);
        QCOMPARE(raw.count(QStringLiteral("WatchedSeasonData")), 1);
    }

    void failuresArePrintedWithTheirTags() {
        ServiceFixture f;
        f.addShow(QStringLiteral("a"));
        // The show can still be fetched from the read-only file.
        f.makeReadOnly();
        auto show = f.service->fetchShow(QStringLiteral("a")).value();
        QVERIFY(show);

        // Each line comes when the writer has tried the commit. A read-only file fails every save for
        // good: each is printed and given up, and none comes back with the next.
        const QRegularExpression givenUp(
            QStringLiteral("^\\[CORE-DATA\\] A save that can never be written is given up: "));
        // A save is expected to print two lines: the given-up notice and the save failure with a
        // detail in parentheses.
        show->setProgress(1);
        QTest::ignoreMessage(QtWarningMsg, givenUp);
        QTest::ignoreMessage(QtWarningMsg,
                             line(QStringLiteral("[CORE-DATA] Save failed: The watch history could not be saved. (")));
        f.service->save();
        // Once a save is given up, waitForWrites reports no error for it.
        QCOMPARE(f.service->container().waitForWrites(), std::nullopt);
        show->setProgress(0.5f);
        QTest::ignoreMessage(QtWarningMsg, givenUp);
        // saveContext prints a different failure line, ending in a space after the error text.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\[CORE-DATA\\] Failed: WatchedStoreError\\.save: .+ $")));
        f.service->saveContext();
        QCOMPARE(f.service->container().waitForWrites(), std::nullopt);
        // deleteAll prints its own tagged line with the delete error.
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Detele all data in WatchedShowData error : "
                                                               "WatchedStoreError.delete: ")));
        f.service->deleteAll();
        QCOMPARE(f.service->container().waitForWrites(), std::nullopt);
        QVERIFY(!show->isDeleted()); // the history is still there, in memory and in the file

        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Object can not be deleted: ")));
        // Deleting a null record prints the same line as deleting a record that cannot be deleted.
        f.service->deleteRecord(nullptr);

        f.service.reset();
        // Write permission comes back only after the service is gone, so the file can be read
        // through a plain connection.
        QFile::setPermissions(f.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Neither progress 1 nor 0.5 reached the file, and the episode row is still there.
        QCOMPARE(RawFile(f.path).value(QStringLiteral("SELECT progress FROM WatchedShowData")).toDouble(), 0.0);
        QCOMPARE(RawFile(f.path).count(QStringLiteral("WatchedEpisodeData")), 1);
    }

    void deletingADeletedRecordIsReported() {
        ServiceFixture f;
        f.addShow(QStringLiteral("a"));
        auto show = f.service->fetchShow(QStringLiteral("a")).value();
        f.service->deleteRecord(show);
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Object can not be deleted: ")));
        // The second delete of the same record is reported with a warning.
        f.service->deleteRecord(show);
    }

    void storeThatCannotLoadIsReportedAndFetchesFail() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Watched.sqlite"));
        { WatchedDataService first(path); }
        // Setting user_version to 42 from the side connection makes the next service fail to load
        // the file.
        QVERIFY(RawFile(path).exec(QStringLiteral("PRAGMA user_version = 42")));
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Core Data failed to load: ")));
        WatchedDataService service(path);
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Fetch show failed: ")));
        // While the store is not loaded, each fetch returns a failure and prints its tagged line.
        QVERIFY(!service.fetchShow(QStringLiteral("a")).ok());
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Fetch episode failed: ")));
        QVERIFY(!service.fetchEpisode(QStringLiteral("a")).ok());
    }

    void callsFromAnotherThreadAreRefused() {
        ServiceFixture f;
        f.addShow(QStringLiteral("a"));
        // A call from another thread is expected to print a critical line mentioning another
        // thread, plus the usual fetch warning.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("another thread")));
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Fetch show failed: ")));
        // Starts true so the check shows that the thread really set it to false.
        bool fetched = true;
        std::thread([&] { fetched = f.service->fetchShow(QStringLiteral("a")).ok(); }).join();
        QVERIFY(!fetched);
        const auto show = f.service->fetchShow(QStringLiteral("a")).value();
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("another thread")));
        // A write to a record from another thread is refused too: progress stays 0 and nothing is
        // pending.
        std::thread([show] { show->setProgress(1); }).join();
        QCOMPARE(show->progress(), 0.0f);
        QVERIFY(!f.service->container().hasChanges());
        QVERIFY(f.service->fetchShow(QStringLiteral("a")).value()); // fine on its own thread

        // A save from another thread leaves the pending change to the owner thread.
        show->setProgress(0.5f);
        QSignalSpy changed(f.service.get(), &WatchedDataService::changed);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("another thread")));
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Save failed: ")));
        std::thread([&] { f.service->save(); }).join();
        // Processing events shows that no changed signal was queued for later.
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 0);
        QVERIFY(f.service->container().hasChanges());
        // A save on the owner thread writes the pending change and signals once.
        f.service->save();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!f.service->container().waitForWrites());
        QCOMPARE(RawFile(f.path).value(QStringLiteral("SELECT progress FROM WatchedShowData")).toFloat(), 0.5f);
    }
    // A title's progress: created on the first save, updated in place on the next, one save each.
    void updateShowCreatesThenUpdatesWithOneSave() {
        ServiceFixture f;
        QSignalSpy changed(f.service.get(), &WatchedDataService::changed);
        const auto movie = items::show(QStringLiteral("m1"), QStringLiteral("movie"));
        // Each updateShow call saves and signals exactly once, and a title gets no seasons.
        const auto created = f.service->updateShow(movie, 0.5f, 60);
        QVERIFY(created);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(created->type(), QStringLiteral("movie"));
        QVERIFY(created->seasons().isEmpty());
        const auto stamp = created->lastUpdated();
        QTest::qWait(5);

        const auto updated = f.service->updateShow(movie, 0.8f, 90);
        // The second call returns the same record object, with a later stamp.
        QCOMPARE(updated, created);
        QCOMPARE(changed.size(), 2);
        QVERIFY(updated->lastUpdated() > stamp);
        QVERIFY(!f.service->container().waitForWrites());
        RawFile raw(f.path);
        QCOMPARE(raw.count(QStringLiteral("WatchedShowData")), 1);
        // One row holding the latest progress and time.
        QCOMPARE(raw.value(QStringLiteral("SELECT progress FROM WatchedShowData")).toFloat(), 0.8f);
        QCOMPARE(raw.value(QStringLiteral("SELECT time FROM WatchedShowData")).toDouble(), 90.0);
    }

    // Only the episode goes, at once; a file that refuses keeps the record in memory and on disk.
    void deleteEpisodeRemovesOnlyItOrKeepsItOnFailure() {
        ServiceFixture f;
        f.addShow(QStringLiteral("a"));
        auto episode = f.service->fetchEpisode(QStringLiteral("a-e1")).value();
        auto season = episode->season();
        QVERIFY(episode && season);

        f.makeReadOnly();
        // The service was rebuilt, so the episode and season are fetched again instead of reusing
        // objects from the destroyed one.
        episode = f.service->fetchEpisode(QStringLiteral("a-e1")).value();
        season = episode->season();
        QSignalSpy changed(f.service.get(), &WatchedDataService::changed);
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Delete failed: ")));
        // The delete fails on the read-only file: the record stays, still listed in its season,
        // with no change signal and nothing pending.
        QVERIFY(!f.service->deleteEpisode(episode));
        QVERIFY(!episode->isDeleted());
        QCOMPARE(season->episodes().size(), 1);
        QCOMPARE(changed.size(), 0);
        QVERIFY(!f.service->container().hasChanges());

        f.service.reset();
        // Write permission is restored before reopening so the next delete can succeed.
        QFile::setPermissions(f.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.reopen();
        episode = f.service->fetchEpisode(QStringLiteral("a-e1")).value();
        // A live query over all episodes, used to see the delete take effect.
        WatchedQuery episodes(&f.service->container(), WatchedEpisodeData::fetchRequest());
        QCOMPARE(episodes.count(), 1);
        QSignalSpy changedAgain(f.service.get(), &WatchedDataService::changed);
        QVERIFY(f.service->deleteEpisode(episode));
        QVERIFY(episode->isDeleted());
        QCOMPARE(episodes.count(), 0);
        QCOMPARE(changedAgain.size(), 1);
        // Nothing is pending after the delete, so it was saved at once.
        QVERIFY(!f.service->container().hasChanges());
        RawFile raw(f.path);
        // Only the episode row is gone, while its season and show rows stay.
        QCOMPARE(raw.count(QStringLiteral("WatchedEpisodeData")), 0);
        QCOMPARE(raw.count(QStringLiteral("WatchedSeasonData")), 1);
        QCOMPARE(raw.count(QStringLiteral("WatchedShowData")), 1);
    }
};

// Runs without a GUI application, since only the core event loop and signals are used.
QTEST_GUILESS_MAIN(TestWatchedDataService)
#include "tst_watched_data_service.moc"
