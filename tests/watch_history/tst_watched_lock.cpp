// The one-instance lock on the watch history: a second lock on the same history is refused while
// the first is held, whatever stood where the lock file goes when the first was taken (the file, a
// symbolic link, a dangling link, a folder) and whatever happened to it since (removed, replaced by
// a link or a folder), and taken once the first lets go.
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

namespace {

// Puts `what` where the lock file goes: a link to `target`, a dangling link, a folder; nothing for
// an empty `what`.
bool put(const QString &what, const QString &lockPath, const QString &target) {
    if (what == u"link"_s)
        return QFile::link(target, lockPath);
    if (what == u"dangling"_s)
        return QFile::link(target + u".gone"_s, lockPath);
    if (what == u"directory"_s)
        return QDir().mkpath(lockPath);
    return true;
}

} // namespace

class TestWatchedLock : public QObject {
    Q_OBJECT

private slots:
    void aSecondLockOnTheSameHistoryIsRefused_data() {
        QTest::addColumn<QString>("before");  // what stands where the lock file goes at the first lock
        QTest::addColumn<QString>("between"); // what takes its place before the second: "removed" or as above
        QTest::newRow("nothing") << QString() << QString();
        QTest::newRow("symbolic link") << u"link"_s << QString();
        QTest::newRow("dangling link") << u"dangling"_s << QString();
        QTest::newRow("directory") << u"directory"_s << QString();
        QTest::newRow("the file removed") << QString() << u"removed"_s;
        QTest::newRow("the file replaced by a link") << QString() << u"link"_s;
        QTest::newRow("the file replaced by a folder") << QString() << u"directory"_s;
        QTest::newRow("the first lock's link removed") << u"link"_s << u"removed"_s;
    }
    void aSecondLockOnTheSameHistoryIsRefused() {
        QFETCH(QString, before);
        QFETCH(QString, between);
        QTemporaryDir dir;
        const QString store = dir.filePath(u"data/Watched.sqlite"_s);
        const QString lockPath = store + u".lock"_s;
        // Another file that reads as a process number: neither read nor written through a link.
        const QString target = dir.filePath(u"elsewhere.txt"_s);
        const QByteArray targetText = QByteArray::number(qint64(::getpid()) + 1) + '\n';
        QVERIFY(QDir().mkpath(dir.filePath(u"data"_s)));
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(targetText);
        }
        QVERIFY(put(before, lockPath, target));
        // Where no lock file can be opened (or created) the lock still holds, without naming its process.
        const auto expectUnnamed = [&lockPath] {
            const QFileInfo inPlace(lockPath);
            if (inPlace.isSymLink() || (inPlace.exists() && !inPlace.isFile()))
                QTest::ignoreMessage(QtWarningMsg,
                                     QRegularExpression(u"^The watch history's lock file cannot be opened: .*it "
                                                        "does not name this process$"_s));
        };

        auto first = std::make_unique<WatchedStoreLock>(store);
        expectUnnamed();
        QCOMPARE(first->tryLock(), Outcome::Locked);
        if (!between.isEmpty()) {
            QVERIFY(QFileInfo(lockPath).isDir() ? QDir(lockPath).removeRecursively() : QFile::remove(lockPath));
            QVERIFY(put(between, lockPath, target));
        }
        WatchedStoreLock second(store);
        QCOMPARE(second.tryLock(), Outcome::HeldElsewhere);
        // The lock file names the holder while it is the one the holder wrote.
        const bool named = before.isEmpty() && between.isEmpty();
        QCOMPARE(second.holder(), named ? qint64(::getpid()) : 0);
        if (between == u"removed"_s)
            QVERIFY(!QFileInfo(lockPath).exists() && !QFileInfo(lockPath).isSymLink()); // a refusal creates nothing

        first.reset();
        expectUnnamed();
        QCOMPARE(second.tryLock(), Outcome::Locked);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), targetText); // nothing written through a link
        QVERIFY(!QFile::exists(target + u".gone"_s));
    }
};

QTEST_GUILESS_MAIN(TestWatchedLock)
#include "tst_watched_lock.moc"
