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

// The process number the holder wrote; 0 when the file says nothing usable.
qint64 readHolder(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(text, int(n)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

// Never through a link, and never handed to a program the app starts.
int openLockFile(const QString &path, int flags) {
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, S_IRUSR | S_IWUSR);
}

} // namespace

WatchedStoreLock::WatchedStoreLock(const QString &storePath) : m_path(storePath + QStringLiteral(".lock")) {}

WatchedStoreLock::~WatchedStoreLock() {
    // Closing lets go of the locks; the file stays, as the next holder will take it as it is.
    if (m_fileFd >= 0)
        ::close(m_fileFd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

WatchedStoreLock::Outcome WatchedStoreLock::tryLock() {
    if (m_folderFd >= 0)
        return Outcome::Locked;
    m_holder = 0;
    const QString folder = QFileInfo(m_path).absolutePath();
    QDir().mkpath(folder);
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (folderFd < 0) {
        qCWarning(lcWatchHistory).noquote()
            << "The watch history's folder cannot be opened:" << folder << qt_error_string(errno);
        return Outcome::Unavailable;
    }
    if (::flock(folderFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(folderFd);
        if (error != EWOULDBLOCK) {
            qCWarning(lcWatchHistory).noquote()
                << "The watch history cannot be locked:" << folder << qt_error_string(error);
            return Outcome::Unavailable;
        }
        // Only read, and without waiting for a writer should a pipe stand there.
        if (const int fd = openLockFile(m_path, O_RDONLY | O_NONBLOCK); fd >= 0) {
            m_holder = readHolder(fd);
            ::close(fd);
        }
        return Outcome::HeldElsewhere;
    }
    m_folderFd = folderFd;
    if (!takeFile()) {
        ::close(std::exchange(m_folderFd, -1));
        return Outcome::HeldElsewhere;
    }
    return Outcome::Locked;
}

bool WatchedStoreLock::takeFile() {
    const int fd = openLockFile(m_path, O_RDWR | O_CREAT);
    if (fd < 0) {
        qCWarning(lcWatchHistory).noquote() << "The watch history's lock file cannot be opened:" << m_path
                                            << qt_error_string(errno) << "- it does not name this process";
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK)
            m_holder = readHolder(fd);
        ::close(fd);
        if (error == EWOULDBLOCK)
            return false;
        qCWarning(lcWatchHistory).noquote() << "The watch history's lock file cannot be locked:" << m_path
                                            << qt_error_string(error) << "- it does not name this process";
        return true;
    }
    // Whatever an earlier holder left is replaced by this process's number.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size())
        qCWarning(lcWatchHistory).noquote() << "The watch history's lock file cannot name this process:" << m_path;
    m_fileFd = fd;
    return true;
}

} // namespace tavio
