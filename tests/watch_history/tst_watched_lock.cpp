// The one-instance lock on the watch history: a second lock on the same history is refused while
// the first is held, whatever stands where the lock file goes (the file, a symbolic link, a dangling
// link, a folder), and taken once the first lets go.
#include "Tavio_tvOS/watch_history/WatchedStoreLock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace tavio;
using namespace Qt::StringLiterals;
using Outcome = WatchedStoreLock::Outcome;

class TestWatchedLock : public QObject {
    Q_OBJECT

private slots:
    void aSecondLockOnTheSameHistoryIsRefused_data() {
        QTest::addColumn<QString>("inPlace"); // what stands where the lock file goes
        QTest::newRow("nothing") << QString();
        QTest::newRow("symbolic link") << u"link"_s;
        QTest::newRow("dangling link") << u"dangling"_s;
        QTest::newRow("directory") << u"directory"_s;
    }
    void aSecondLockOnTheSameHistoryIsRefused() {
        QFETCH(QString, inPlace);
        QTemporaryDir dir;
        const QString store = dir.filePath(u"data/Watched.sqlite"_s);
        const QString lockPath = store + u".lock"_s;
        const QString target = dir.filePath(u"elsewhere.txt"_s);
        QVERIFY(QDir().mkpath(dir.filePath(u"data"_s)));
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not ours\n");
        }
        if (inPlace == u"link"_s)
            QVERIFY(QFile::link(target, lockPath));
        else if (inPlace == u"dangling"_s)
            QVERIFY(QFile::link(dir.filePath(u"gone.txt"_s), lockPath));
        else if (inPlace == u"directory"_s)
            QVERIFY(QDir().mkpath(lockPath));
        const bool usesTheFile = inPlace.isEmpty();
        const auto expectFallback = [usesTheFile] {
            if (!usesTheFile)
                QTest::ignoreMessage(QtWarningMsg,
                                     QRegularExpression(u"^The watch history's lock file cannot be opened: .*its "
                                                        "folder is locked instead$"_s));
        };

        auto first = std::make_unique<WatchedStoreLock>(store);
        expectFallback();
        QCOMPARE(first->tryLock(), Outcome::Locked);
        WatchedStoreLock second(store);
        expectFallback();
        QCOMPARE(second.tryLock(), Outcome::HeldElsewhere);
        // The lock file names the holder; a folder cannot.
        QCOMPARE(second.holder(), usesTheFile ? qint64(::getpid()) : 0);

        first.reset();
        expectFallback();
        QCOMPARE(second.tryLock(), Outcome::Locked);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not ours\n")); // nothing written through a link
        QVERIFY(!QFile::exists(dir.filePath(u"gone.txt"_s)));
    }
};

QTEST_GUILESS_MAIN(TestWatchedLock)
#include "tst_watched_lock.moc"
