// The one-instance lock on the watch history: a second lock on the same history is refused while
// the first is held, whatever stood where the lock file goes when the first was taken (the file, a
// symbolic link, a dangling link, a hard link, a folder) and whatever happened to it since (removed,
// replaced by a link or a folder), and taken once the first lets go. Where the data folder cannot be
// opened or locked, the lock file alone carries the lock. Nothing is read or written through a link.
#include "Tavio_tvOS/watch_history/WatchedStoreLock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tavio;
using namespace Qt::StringLiterals;
using Outcome = WatchedStoreLock::Outcome;

namespace {

// Puts `what` where the lock file goes: a symbolic link to `target`, a dangling link, a hard link
// to `target`, a folder; nothing for an empty `what`.
bool put(const QString &what, const QString &lockPath, const QString &target) {
    if (what == u"link"_s)
        return QFile::link(target, lockPath);
    if (what == u"dangling"_s)
        return QFile::link(target + u".gone"_s, lockPath);
    if (what == u"hard link"_s)
        return ::link(QFile::encodeName(target).constData(), QFile::encodeName(lockPath).constData()) == 0;
    if (what == u"directory"_s)
        return QDir().mkpath(lockPath);
    return true;
}

QByteArray contentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A data folder for the history in a temporary folder, and beside it another file of the user's that
// reads as a process number: neither read nor written through a link.
struct History {
    QTemporaryDir dir;
    QString folder = dir.filePath(u"data"_s);
    QString store = folder + u"/Watched.sqlite"_s;
    QString lockPath = store + u".lock"_s;
    QString target = dir.filePath(u"elsewhere.txt"_s);
    QByteArray targetText = QByteArray::number(qint64(::getpid()) + 1) + '\n';

    // The folders and the other file made, and `what` (as put() reads it) where the lock file goes.
    bool make(const QString &what) {
        if (!QDir().mkpath(folder))
            return false;
        {
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly) || file.write(targetText) != targetText.size())
                return false;
        }
        return put(what, lockPath, target);
    }
    bool targetKeptItsText() const { return contentsOf(target) == targetText; }
};

// The warnings a lock taken with the file `lockPath` as it stands gives: none for a file of its own
// or none at all; else the file does not name the holder.
void expectUnnamed(const QString &lockPath) {
    struct stat info {};
    if (::lstat(QFile::encodeName(lockPath).constData(), &info) != 0)
        return;
    if (!S_ISREG(info.st_mode))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^The watch history's lock file cannot be opened: .*it "
                                                              "does not name this process$"_s));
    else if (info.st_nlink > 1)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^The watch history's lock file is not a file of its "
                                                              "own: .* - it does not name this process$"_s));
}

// Takes from this thread, while it lives, the capabilities that let root pass over file permissions;
// an ordinary user has none to take.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, m_saved, sizeof lowered);
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutPermissionOverride() {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride &) = delete;
    WithoutPermissionOverride &operator=(const WithoutPermissionOverride &) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

} // namespace

class TestWatchedLock : public QObject {
    Q_OBJECT

private slots:
    // The data folder cannot be opened (no read permission) or its lock fails for a reason other than
    // another holder (NFS locks only what is open for writing; the system's locks are used up): the
    // lock file, opened for writing, carries the lock, names its holder while it is a file of its own,
    // and the message names the error of the call that failed. First in the run: the process's first
    // warning is the one whose own making can change errno before a late read of it.
    void aFolderThatCannotBeLockedLeavesTheLockToItsFile_data() {
        QTest::addColumn<int>("lockError");    // the folder's lock fails with it; 0: the folder is not readable
        QTest::addColumn<QString>("lockFile"); // what stands where the lock file goes, as put() reads it
        QTest::newRow("a folder without read permission") << 0 << QString();
        QTest::newRow("a folder without read permission, a hard link") << 0 << u"hard link"_s;
        QTest::newRow("a folder NFS cannot lock (EBADF)") << EBADF << QString();
        QTest::newRow("no lock left for the folder (ENOLCK)") << ENOLCK << QString();
    }
    void aFolderThatCannotBeLockedLeavesTheLockToItsFile() {
        QFETCH(int, lockError);
        QFETCH(QString, lockFile);
        History h;
        QVERIFY(h.make(lockFile));
        const QString &folder = h.folder;
        const QString &lockPath = h.lockPath;

        WatchedStoreLock::setFolderLockErrorForTesting(lockError);
        const auto restore = qScopeGuard([&folder] {
            WatchedStoreLock::setFolderLockErrorForTesting(0);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        std::optional<WithoutPermissionOverride> asAUser;
        if (lockError == 0) {
            QVERIFY(QFile::setPermissions(folder, QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            asAUser.emplace();
            if (const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY); fd >= 0) {
                ::close(fd);
                QSKIP("this process reads a folder without read permission and cannot drop that right");
            }
        }
        const QString verb = lockError == 0 ? u"opened"_s : u"locked"_s;
        const QString reason = qt_error_string(lockError == 0 ? EACCES : lockError);
        const auto expectFolderMessage = [&] {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(u"^The watch history's folder cannot be %1: %2 %3 - its lock file "
                                                    "carries the lock$"_s.arg(verb, QRegularExpression::escape(folder),
                                                                              QRegularExpression::escape(reason))));
        };

        auto first = std::make_unique<WatchedStoreLock>(h.store);
        expectFolderMessage();
        expectUnnamed(lockPath);
        QCOMPARE(first->tryLock(), Outcome::Locked);
        WatchedStoreLock second(h.store);
        expectFolderMessage();
        QCOMPARE(second.tryLock(), Outcome::HeldElsewhere);
        QCOMPARE(second.holder(), lockFile.isEmpty() ? qint64(::getpid()) : 0);
        first.reset();
        expectFolderMessage();
        expectUnnamed(lockPath);
        QCOMPARE(second.tryLock(), Outcome::Locked);
        QVERIFY(h.targetKeptItsText()); // nothing written through a link
    }

    void aSecondLockOnTheSameHistoryIsRefused_data() {
        QTest::addColumn<QString>("before");  // what stands where the lock file goes at the first lock
        QTest::addColumn<QString>("between"); // what takes its place before the second: "removed" or as above
        QTest::newRow("nothing") << QString() << QString();
        QTest::newRow("symbolic link") << u"link"_s << QString();
        QTest::newRow("dangling link") << u"dangling"_s << QString();
        QTest::newRow("hard link") << u"hard link"_s << QString();
        QTest::newRow("directory") << u"directory"_s << QString();
        QTest::newRow("the file removed") << QString() << u"removed"_s;
        QTest::newRow("the file replaced by a link") << QString() << u"link"_s;
        QTest::newRow("the file replaced by a hard link") << QString() << u"hard link"_s;
        QTest::newRow("the file replaced by a folder") << QString() << u"directory"_s;
        QTest::newRow("the first lock's link removed") << u"link"_s << u"removed"_s;
    }
    void aSecondLockOnTheSameHistoryIsRefused() {
        QFETCH(QString, before);
        QFETCH(QString, between);
        History h;
        QVERIFY(h.make(before));
        const QString &lockPath = h.lockPath;

        auto first = std::make_unique<WatchedStoreLock>(h.store);
        expectUnnamed(lockPath);
        QCOMPARE(first->tryLock(), Outcome::Locked);
        if (!between.isEmpty()) {
            QVERIFY(QFileInfo(lockPath).isDir() ? QDir(lockPath).removeRecursively() : QFile::remove(lockPath));
            QVERIFY(put(between, lockPath, h.target));
        }
        WatchedStoreLock second(h.store);
        QCOMPARE(second.tryLock(), Outcome::HeldElsewhere);
        // The lock file names the holder while it is the one the holder wrote.
        const bool named = before.isEmpty() && between.isEmpty();
        QCOMPARE(second.holder(), named ? qint64(::getpid()) : 0);
        if (between == u"removed"_s)
            QVERIFY(!QFileInfo(lockPath).exists() && !QFileInfo(lockPath).isSymLink()); // a refusal creates nothing

        first.reset();
        expectUnnamed(lockPath);
        QCOMPARE(second.tryLock(), Outcome::Locked);
        QVERIFY(h.targetKeptItsText()); // nothing written through a link
        QVERIFY(!QFile::exists(h.target + u".gone"_s));
    }
};

QTEST_GUILESS_MAIN(TestWatchedLock)
#include "tst_watched_lock.moc"
