// Cost of the two hot paths of the watch history against the size of the history: saving an
// episode's progress after playback (on the GUI thread, so it must stay well inside a 16 ms frame)
// and fetching one title's record by id. Both should barely grow from 100 to 10,000 titles.
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "Tavio_tvOS/watch_history/WatchedQuery.h"
#include "tests/watch_history/CatalogueItems.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tavio;

namespace {

constexpr int kEpisodesPerShow = 10;

// A history of `shows` TV shows, each with one season of kEpisodesPerShow episodes, written in one go.
void fill(const QString &path, int shows) {
    WatchedStore store;
    if (store.open(path))
        qFatal("cannot open the benchmark store");
    const auto when = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < shows; ++i) {
        const QString id = QStringLiteral("show-%1").arg(i);
        auto show = store.insertShow(id, QStringLiteral("tvshow"), 0, 0, when.addSecs(i));
        auto season = store.insertSeason(id + QStringLiteral("-s1"), 1, kEpisodesPerShow, when.addSecs(i), show);
        for (int e = 0; e < kEpisodesPerShow; ++e)
            store.insertEpisode(id + QStringLiteral("-e%1").arg(e), e + 1, 0.5f, 100, when.addSecs(i), season);
    }
    if (store.save())
        qFatal("cannot fill the benchmark store");
}

} // namespace

class BenchWatchHistory : public QObject {
    Q_OBJECT

private slots:
    void upsertEpisodeProgress_data() {
        QTest::addColumn<int>("shows");
        QTest::addColumn<bool>("liveRow");
        QTest::newRow("100 shows") << 100 << false;
        QTest::newRow("10000 shows") << 10000 << false;
        QTest::newRow("10000 shows, live row of all") << 10000 << true;
    }
    void upsertEpisodeProgress() {
        QFETCH(int, shows);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Watched.sqlite"));
        fill(path, shows);
        WatchedDataService service(path);
        const QString show = QStringLiteral("show-%1").arg(shows / 2);
        const auto episode = testing_history::episode(show + QStringLiteral("-e3"), show, 1, 4);
        const auto season = testing_history::season(show + QStringLiteral("-s1"), show, 1, kEpisodesPerShow);
        // The TV-show tab's watched row is live while the player saves.
        QFETCH(bool, liveRow);
        std::unique_ptr<WatchedQuery> row;
        if (liveRow)
            row = std::make_unique<WatchedQuery>(&service.container(),
                                                 WatchedShowData::fetchRequestForTypeText(QStringLiteral("tvshow")));
        float progress = 0.1f;
        QBENCHMARK {
            if (!service.upsert(episode, season, progress, progress * 1000))
                qFatal("the upsert failed");
            progress = progress > 0.9f ? 0.1f : progress + 0.01f;
        }
    }

    void fetchShowById_data() { sizes(); }
    void fetchShowById() {
        QFETCH(int, shows);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Watched.sqlite"));
        fill(path, shows);
        WatchedDataService service(path);
        int next = 0;
        QBENCHMARK {
            const auto show = service.fetchShow(QStringLiteral("show-%1").arg(next));
            if (!show.ok() || !show.value())
                qFatal("a show of the benchmark store is missing");
            next = (next + 7919) % shows;
        }
    }

private:
    static void sizes() {
        QTest::addColumn<int>("shows");
        QTest::newRow("100 shows") << 100;
        QTest::newRow("10000 shows") << 10000;
    }
};

QTEST_GUILESS_MAIN(BenchWatchHistory)
#include "bench_watch_history.moc"
