// The watch-history service on a real file: its printed failures, the change notification, the
// one-thread rule and deleting the whole history.
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "Tavio_tvOS/watch_history/WatchedQuery.h"
#include "WatchedTestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace tavio;
using testing_history::RawFile;

namespace {

QRegularExpression line(const QString &prefix) {
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix) + QStringLiteral(".+$"));
}

// A service on a file in a temporary folder holding one show, season and episode.
struct ServiceFixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Watched.sqlite"));
    std::unique_ptr<WatchedDataService> service = std::make_unique<WatchedDataService>(path);

    void addShow(const QString &id) {
        auto &store = service->container();
        const auto when = QDateTime::currentDateTimeUtc();
        auto show = store.insertShow(id, QStringLiteral("tvshow"), 0, 0, when);
        auto season = store.insertSeason(id + QStringLiteral("-s1"), 1, 2, when, show);
        service->createEpisode(id + QStringLiteral("-e1"), 1, season, 1, 42);
        service->save();
    }
    void reopen() {
        service.reset();
        service = std::make_unique<WatchedDataService>(path);
    }
    void makeReadOnly() {
        service.reset();
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        service = std::make_unique<WatchedDataService>(path);
    }
};

} // namespace

class TestWatchedDataService : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void fetchesWithoutRecordAreSilent() {
        ServiceFixture f;
        const auto show = f.service->fetchShow(QStringLiteral("nothing"));
        QVERIFY(show.ok());
        QCOMPARE(show.value(), nullptr);
        const auto episode = f.service->fetchEpisode(QStringLiteral("nothing"));
        QVERIFY(episode.ok());
        QCOMPARE(episode.value(), nullptr);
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
        WatchedQuery shows(&f.service->container(), WatchedShowData::fetchRequestForTypeText(QStringLiteral("tvshow")));
        WatchedQuery seasons(&f.service->container(), WatchedSeasonData::fetchRequestForShowId(QStringLiteral("a")));
        QCOMPARE(shows.count(), 2);
        QSignalSpy changed(f.service.get(), &WatchedDataService::changed);

        f.service->deleteAll();
        QVERIFY(!changed.isEmpty());
        QCOMPARE(shows.count(), 0);
        QCOMPARE(seasons.count(), 0);
        {
            RawFile raw(f.path);
            QCOMPARE(raw.count(QStringLiteral("WatchedShowData")), 0);
            QCOMPARE(raw.count(QStringLiteral("WatchedSeasonData")), 0);
            QCOMPARE(raw.count(QStringLiteral("WatchedEpisodeData")), 0);
        }
        // The detail screen still holds the record and saves progress into it.
        show->setProgress(0.5f);
        show->setLastUpdated(QDateTime::currentDateTimeUtc());
        episode->setProgress(1);
        f.service->saveContext();
        QCOMPARE(f.service->fetchShow(QStringLiteral("a")).value(), nullptr);
        QCOMPARE(f.service->fetchEpisode(QStringLiteral("a-e1")).value(), nullptr);
        QCOMPARE(shows.count(), 0);
        f.reopen();
        QCOMPARE(f.service->fetchShow(QStringLiteral("a")).value(), nullptr);
    }

    void deleteRemovesOneRecordAndWhatItOwns() {
        ServiceFixture f;
        f.addShow(QStringLiteral("a"));
        f.addShow(QStringLiteral("b"));
        QSignalSpy changed(f.service.get(), &WatchedDataService::changed);
        f.service->deleteRecord(f.service->fetchShow(QStringLiteral("a")).value());
        QCOMPARE(changed.size(), 1);
        f.reopen();
        QCOMPARE(f.service->fetchShow(QStringLiteral("a")).value(), nullptr);
        QCOMPARE(f.service->fetchEpisode(QStringLiteral("a-e1")).value(), nullptr);
        QVERIFY(f.service->fetchEpisode(QStringLiteral("b-e1")).value());
        RawFile raw(f.path);
        QCOMPARE(raw.count(QStringLiteral("WatchedSeasonData")), 1);
    }

    void failuresArePrintedWithTheirTags() {
        ServiceFixture f;
        f.addShow(QStringLiteral("a"));
        f.makeReadOnly();
        auto show = f.service->fetchShow(QStringLiteral("a")).value();
        QVERIFY(show);

        show->setProgress(1);
        QTest::ignoreMessage(QtWarningMsg,
                             line(QStringLiteral("[CORE-DATA] Save failed: The watch history could not be saved. (")));
        f.service->save();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\[CORE-DATA\\] Failed: WatchedStoreError\\.save: .+ $")));
        f.service->saveContext();
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Detele all data in WatchedShowData error : "
                                                               "WatchedStoreError.delete: ")));
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Save failed: ")));
        f.service->deleteAll();
        QVERIFY(!show->isDeleted()); // the history is still there, in memory and in the file

        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Object can not be deleted: ")));
        f.service->deleteRecord(nullptr);

        f.service.reset();
        QFile::setPermissions(f.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(RawFile(f.path).value(QStringLiteral("SELECT progress FROM WatchedShowData")).toDouble(), 0.0);
        QCOMPARE(RawFile(f.path).count(QStringLiteral("WatchedEpisodeData")), 1);
    }

    void deletingADeletedRecordIsReported() {
        ServiceFixture f;
        f.addShow(QStringLiteral("a"));
        auto show = f.service->fetchShow(QStringLiteral("a")).value();
        f.service->deleteRecord(show);
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Object can not be deleted: ")));
        f.service->deleteRecord(show);
    }

    void storeThatCannotLoadIsReportedAndFetchesFail() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Watched.sqlite"));
        { WatchedDataService first(path); }
        QVERIFY(RawFile(path).exec(QStringLiteral("PRAGMA user_version = 42")));
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Core Data failed to load: ")));
        WatchedDataService service(path);
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Fetch show failed: ")));
        QVERIFY(!service.fetchShow(QStringLiteral("a")).ok());
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Fetch episode failed: ")));
        QVERIFY(!service.fetchEpisode(QStringLiteral("a")).ok());
    }

    void callsFromAnotherThreadAreRefused() {
        ServiceFixture f;
        f.addShow(QStringLiteral("a"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("another thread")));
        QTest::ignoreMessage(QtWarningMsg, line(QStringLiteral("[CORE-DATA] Fetch show failed: ")));
        const auto result = QtConcurrent::run([&f] { return f.service->fetchShow(QStringLiteral("a")).ok(); });
        QVERIFY(!result.result());
        QVERIFY(!f.service->container().hasChanges());
        QVERIFY(f.service->fetchShow(QStringLiteral("a")).value()); // fine on its own thread
    }
};

QTEST_GUILESS_MAIN(TestWatchedDataService)
#include "tst_watched_data_service.moc"
