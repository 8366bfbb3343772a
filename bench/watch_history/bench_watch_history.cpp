// Cost of the two hot paths of the watch history against the size of the history: saving an
// episode's progress after playback (on the GUI thread, so it must stay well inside a 16 ms frame)
// and fetching one title's record by id. Both should barely grow from 100 to 10,000 titles.
// The last case saves beside another program that writes and flushes the same disk all the time:
// it prints how long each save holds the GUI thread (aim: never over 4 ms) against how long its
// commit, which the writer thread waits for, takes to reach the disk.
#include "Tavio_tvOS/watch_history/WatchedDataService.h"
#include "Tavio_tvOS/watch_history/WatchedQuery.h"
#include "bench/BenchFigures.h"
#include "tests/watch_history/CatalogueItems.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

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

// Another program beside the app: writes 1 MiB and flushes it to disk, again and again.
class FlushingWriter {
public:
    explicit FlushingWriter(const QString &path) {
        m_thread = std::thread([this, file = QFile::encodeName(path)] {
            const QByteArray block(1 << 20, 'x');
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0)
                return;
            while (!m_stop) {
                if (::lseek(fd, 0, SEEK_SET) < 0 || ::write(fd, block.constData(), size_t(block.size())) < 0)
                    break;
                ::fdatasync(fd);
                ++m_flushes;
            }
            ::close(fd);
        });
    }
    ~FlushingWriter() {
        m_stop = true;
        m_thread.join();
    }
    int flushes() const { return m_flushes; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_flushes{0};
    std::thread m_thread;
};

} // namespace

class BenchWatchHistory : public QObject {
    Q_OBJECT

private slots:
    void upsertEpisodeProgress_data() {
        // The store's own cost of a change, with no save asked for; a save with the TV-show tab's
        // live row beside it is timed by saveBesideAFlushingWriter.
        sizes();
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

    // Not a QBENCHMARK: each save waits for its commit before the next, as the player's saves come
    // minutes apart, and the figures are the GUI thread's time per save and the commit's.
    void saveBesideAFlushingWriter() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Watched.sqlite"));
        fill(path, 1000);
        WatchedDataService service(path);
        WatchedQuery row(&service.container(), WatchedShowData::fetchRequestForTypeText(QStringLiteral("tvshow")));
        const QString show = QStringLiteral("show-500");
        const auto episode = testing_history::episode(show + QStringLiteral("-e3"), show, 1, 4);
        const auto season = testing_history::season(show + QStringLiteral("-s1"), show, 1, kEpisodesPerShow);
        const int rounds = bench::envInt("TAVIO_BENCH_SAVES", 200);

        FlushingWriter other(dir.filePath(QStringLiteral("other-program.bin")));
        QList<double> held;   // ms the GUI thread spent in the save
        QList<double> commit; // ms from the save to its commit's report
        for (int i = 0; i < rounds; ++i) {
            // The commit's report wakes this loop at once: no polling interval is added to the figure.
            QEventLoop loop;
            bool done = false;
            QElapsedTimer timer;
            timer.start();
            if (!service.upsert(episode, season, 0.1f + 0.004f * float(i), i))
                qFatal("the upsert failed");
            service.container().save([&done, &loop, &commit, &timer](const std::optional<WatchedStoreError> &error) {
                if (error)
                    qFatal("a save failed");
                commit.append(double(timer.nsecsElapsed()) / 1e6);
                done = true;
                loop.quit();
            });
            held.append(double(timer.nsecsElapsed()) / 1e6);
            QTimer::singleShot(30000, &loop, &QEventLoop::quit);
            if (!done)
                loop.exec();
            if (!done)
                qFatal("a commit did not come back");
        }
        const auto max = [](const QList<double> &v) { return *std::max_element(v.cbegin(), v.cend()); };
        const QString load = bench::loadNote();
        std::printf("saves beside a flushing writer (%d saves, %d flushes of 1 MiB beside):\n"
                    "  GUI thread per save: median %.3f ms, max %.3f ms (aim: max <= 4 ms): %s; %s\n"
                    "  commit to disk on the writer thread, save -> its report: median %.2f ms, max %.2f ms (no aim "
                    "set); %s\n",
                    rounds, other.flushes(), bench::median(held), max(held), bench::verdict(max(held) <= 4),
                    qPrintable(load), bench::median(commit), max(commit), qPrintable(load));
        std::fflush(stdout);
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
