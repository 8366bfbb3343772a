#include "Tavio_tvOS/watch_history/WatchedStoreLock.h"

#include "Tavio_tvOS/watch_history/WatchHistoryLog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace tavio {

namespace {

int g_folderLockError = 0;

// A regular file with no other name: what is read or written there is the lock file's alone.
bool isOwnFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

// The process number the holder wrote; 0 when the file says nothing usable or is not the lock
// file's alone.
qint64 readHolder(int fd) {
    if (!isOwnFile(fd))
        return 0;
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(text, int(n)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

// Never through a symbolic link, and never handed to a program the app starts.
int openLockFile(const QString &path, int flags) {
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, S_IRUSR | S_IWUSR);
}

int lockExclusive(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB);
}

int lockFolder(int fd) {
    if (g_folderLockError == 0)
        return lockExclusive(fd);
    errno = g_folderLockError;
    return -1;
}

} // namespace

void WatchedStoreLock::setFolderLockErrorForTesting(int error) {
    g_folderLockError = error;
}

WatchedStoreLock::WatchedStoreLock(const QString &storePath) : m_path(storePath + QStringLiteral(".lock")) {}

WatchedStoreLock::~WatchedStoreLock() {
    // Closing lets go of the locks; the file stays, as the next holder will take it as it is.
    if (m_fileFd >= 0)
        ::close(m_fileFd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

WatchedStoreLock::Outcome WatchedStoreLock::tryLock() {
    if (m_folderFd >= 0 || m_fileFd >= 0)
        return Outcome::Locked;
    m_holder = 0;
    const QString folder = QFileInfo(m_path).absolutePath();
    QDir().mkpath(folder);
    const Take folderTaken = takeFolder(folder);
    if (folderTaken == Take::Held) {
        // Only read, and without waiting for a writer should a pipe stand there.
        if (const int fd = openLockFile(m_path, O_RDONLY | O_NONBLOCK); fd >= 0) {
            m_holder = readHolder(fd);
            ::close(fd);
        }
        return Outcome::HeldElsewhere;
    }
    switch (takeFile(folderTaken == Take::Failed)) {
    case Take::Held:
        if (m_folderFd >= 0)
            ::close(std::exchange(m_folderFd, -1));
        return Outcome::HeldElsewhere;
    case Take::Failed:
        return m_folderFd >= 0 ? Outcome::Locked : Outcome::Unavailable;
    case Take::Taken:
        break;
    }
    return Outcome::Locked;
}

WatchedStoreLock::Take WatchedStoreLock::takeFolder(const QString &folder) {
    // Each message names the error of the call that failed, read before anything else can change it.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        qCWarning(lcWatchHistory).noquote() << "The watch history's folder cannot be opened:" << folder
                                            << qt_error_string(error) << "- its lock file carries the lock";
        return Take::Failed;
    }
    if (lockFolder(fd) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Take::Held;
        qCWarning(lcWatchHistory).noquote() << "The watch history's folder cannot be locked:" << folder
                                            << qt_error_string(error) << "- its lock file carries the lock";
        return Take::Failed;
    }
    m_folderFd = fd;
    return Take::Taken;
}

WatchedStoreLock::Take WatchedStoreLock::takeFile(bool alone) {
    // Opened for writing: a lock that NFS emulates needs it. Never truncated on opening: what it is
    // is known only once it is open.
    const QString consequence =
        alone ? QStringLiteral("- the watch history is not locked") : QStringLiteral("- it does not name this process");
    const int fd = openLockFile(m_path, O_RDWR | O_CREAT);
    if (fd < 0) {
        const int error = errno;
        qCWarning(lcWatchHistory).noquote()
            << "The watch history's lock file cannot be opened:" << m_path << qt_error_string(error) << consequence;
        return Take::Failed;
    }
    if (lockExclusive(fd) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK)
            m_holder = readHolder(fd);
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Take::Held;
        qCWarning(lcWatchHistory).noquote()
            << "The watch history's lock file cannot be locked:" << m_path << qt_error_string(error) << consequence;
        return Take::Failed;
    }
    m_fileFd = fd;
    // Whatever an earlier holder left is replaced by this process's number, unless the file is
    // another one's too (a hard link): that one keeps its text.
    if (!isOwnFile(fd)) {
        qCWarning(lcWatchHistory).noquote()
            << "The watch history's lock file is not a file of its own:" << m_path << "- it does not name this process";
        return Take::Taken;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    const ssize_t written = ::ftruncate(fd, 0) == 0 ? ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) : -1;
    if (written != pid.size()) {
        const int error = written < 0 ? errno : ENOSPC; // a short write: the disk is full
        qCWarning(lcWatchHistory).noquote()
            << "The watch history's lock file cannot name this process:" << m_path << qt_error_string(error);
    }
    return Take::Taken;
}

} // namespace tavio
