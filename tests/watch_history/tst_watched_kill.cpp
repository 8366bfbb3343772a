// The watch history under a killed process: a child saving in a loop (watched_saver) is killed at
// random points (eight times), during start-up and between or inside saves. After every kill the file opens,
// passes SQLite's integrity and foreign-key checks, holds every save the child had reported as
// returned, and holds each save whole or not at all.
#include "WatchedTestSupport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

using namespace tavio;
using testing_history::RawFile;

namespace {

constexpr int kRounds = 8; // each starts a child, which costs most of the time

// The numbers after "saved " in the child's output.
qint64 lastSaved(const QByteArray &output) {
    static const QRegularExpression line(QStringLiteral("^saved (\\d+)$"), QRegularExpression::MultilineOption);
    qint64 last = 0;
    auto it = line.globalMatch(QString::fromLatin1(output));
    while (it.hasNext())
        last = std::max(last, it.next().captured(1).toLongLong());
    return last;
}

} // namespace

class WatchedKill : public QObject {
    Q_OBJECT
private slots:
    void everySaveThatReturnedSurvivesAKill() {
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Watched.sqlite"));

        qint64 returned = 0; // the highest save the child reported as returned, over every round
        qint64 stored = 0;   // the highest save found in the file
        for (int round = 0; round < kRounds; ++round) {
            QProcess child;
            child.setProgram(QStringLiteral(TAVIO_WATCHED_SAVER));
            child.setArguments({path, QString::number(stored + 1)});
            child.start();
            QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
            QByteArray output;
            if (round % 2 == 1) { // anywhere, start-up and the first save included
                QThread::usleep(random.bounded(60000));
            } else { // inside the saving loop
                while (!output.contains("saved ")) {
                    QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
                    child.waitForReadyRead(100);
                    output += child.readAllStandardOutput();
                }
                QThread::usleep(random.bounded(30000));
            }
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            output += child.readAllStandardOutput();
            const QByteArray errors = child.readAllStandardError();
            QVERIFY2(child.exitStatus() == QProcess::CrashExit, errors.constData()); // it ran until killed
            returned = std::max(returned, lastSaved(output));

            WatchedStore store;
            const auto openError = store.open(path);
            QVERIFY2(!openError, qPrintable(openError ? openError->fullText() : QString()));
            store.close();

            RawFile file(path);
            QCOMPARE(file.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            QCOMPARE(file.column(QStringLiteral("PRAGMA foreign_key_check")), QStringList());
            const QStringList movies =
                file.column(QStringLiteral("SELECT substr(id, 7) FROM WatchedShowData WHERE id LIKE 'movie-%' ORDER BY "
                                           "CAST(substr(id, 7) AS INTEGER)"));
            for (qint64 n = 1; n <= returned; ++n)
                QVERIFY2(movies.contains(QString::number(n)), qPrintable(QStringLiteral("save %1 is lost").arg(n)));
            stored = movies.isEmpty() ? 0 : movies.constLast().toLongLong();
            // One save may have committed just before the kill and not have been reported.
            QVERIFY(stored == returned || stored == returned + 1);
            QCOMPARE(movies.size(), qsizetype(stored));
            // Each save whole: every show with its season and episode, the counter at the last save.
            QCOMPARE(file.count(QStringLiteral("WatchedShowData WHERE id LIKE 'show-%'")), stored);
            QCOMPARE(file.count(QStringLiteral("WatchedSeasonData")), stored);
            QCOMPARE(file.count(QStringLiteral("WatchedEpisodeData")), stored);
            QCOMPARE(file.value(QStringLiteral("SELECT time FROM WatchedShowData WHERE id = 'counter'")).toLongLong(),
                     stored);
        }
        qInfo("%lld saves over %d kills", stored, kRounds);
        QVERIFY(returned > 0);
    }
};

QTEST_GUILESS_MAIN(WatchedKill)
#include "tst_watched_kill.moc"
