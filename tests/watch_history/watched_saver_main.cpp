// A child for tst_watched_kill: saves into the "Watched" store in a loop until it is killed. Save n
// (from the first number given on) stores, in one save, the movie "movie-n" with time n, the show
// "show-n" with its season "show-n-s1" and episode "show-n-e1", and moves the record "counter" to
// time n. When the store reports save n done (its commit returned) it prints "saved n" on its own
// line and starts save n + 1.
#include "Tavio_tvOS/watch_history/WatchedShowData.h"
#include "Tavio_tvOS/watch_history/WatchedStore.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <functional>

using namespace tavio;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: watched_saver <store file> <first save number>\n");
        return 2;
    }
    WatchedStore store;
    if (const auto error = store.open(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(error->fullText()));
        return 1;
    }
    const auto found = store.fetch(WatchedShowData::fetchRequestForId(QStringLiteral("counter")));
    if (!found.ok()) {
        std::fprintf(stderr, "cannot read: %s\n", qPrintable(found.error().description()));
        return 1;
    }
    std::shared_ptr<WatchedShowData> counter = found.value().value(0);
    if (!counter)
        counter =
            store.insertShow(QStringLiteral("counter"), QStringLiteral("movie"), 0, 0, QDateTime::currentDateTimeUtc());

    std::function<void(qint64)> saveNumber = [&](qint64 n) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString number = QString::number(n);
        store.insertShow(QStringLiteral("movie-") + number, QStringLiteral("movie"), 0.5f, double(n), now);
        const auto show = store.insertShow(QStringLiteral("show-") + number, QStringLiteral("tvshow"), 0, 0, now);
        const auto season = store.insertSeason(QStringLiteral("show-%1-s1").arg(n), 1, 10, now, show);
        store.insertEpisode(QStringLiteral("show-%1-e1").arg(n), 1, 0.25f, double(n), now, season);
        counter->setTime(double(n));
        store.save([&, n](const std::optional<WatchedStoreError> &error) {
            if (error) {
                std::fprintf(stderr, "save %lld failed: %s\n", static_cast<long long>(n),
                             qPrintable(error->fullText()));
                QCoreApplication::exit(1);
                return;
            }
            std::printf("saved %lld\n", static_cast<long long>(n));
            std::fflush(stdout);
            // The next save starts on a later turn, as the app's saves come from events.
            QMetaObject::invokeMethod(
                &app, [&, n] { saveNumber(n + 1); }, Qt::QueuedConnection);
        });
    };
    saveNumber(QByteArray(argv[2]).toLongLong());
    return QCoreApplication::exec();
}
