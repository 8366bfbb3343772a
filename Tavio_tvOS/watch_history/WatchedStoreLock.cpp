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

} // namespace

WatchedStoreLock::WatchedStoreLock(const QString &storePath) : m_path(storePath + QStringLiteral(".lock")) {}

WatchedStoreLock::~WatchedStoreLock() {
    // Closing the file lets go of the lock; the file stays, as the next holder will take it as it is.
    if (m_fd >= 0)
        ::close(m_fd);
}

WatchedStoreLock::Outcome WatchedStoreLock::tryLock() {
    if (m_fd >= 0)
        return Outcome::Locked;
    m_holder = 0;
    const QString folder = QFileInfo(m_path).absolutePath();
    QDir().mkpath(folder);
    // Never through a link, and never handed to a program the app starts.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // A link, a folder or anything else in the lock file's place: the data folder itself is
        // locked, which every instance on this history can open, so one of them still owns it.
        const QString reason = qt_error_string(errno);
        const int folderFd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
        if (folderFd < 0) {
            qCWarning(lcWatchHistory).noquote()
                << "The watch history's lock file cannot be opened:" << m_path << reason;
            return Outcome::Unavailable;
        }
        qCWarning(lcWatchHistory).noquote() << "The watch history's lock file cannot be opened:" << m_path << reason
                                            << "- its folder is locked instead";
        return take(folderFd, false);
    }
    return take(fd, true);
}

WatchedStoreLock::Outcome WatchedStoreLock::take(int fd, bool namesHolder) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK && namesHolder)
            m_holder = readHolder(fd);
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Outcome::HeldElsewhere;
        qCWarning(lcWatchHistory).noquote()
            << "The watch history cannot be locked:" << m_path << qt_error_string(error);
        return Outcome::Unavailable;
    }
    // Whatever an earlier holder left is replaced by this process's number.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (namesHolder && (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size()))
        qCWarning(lcWatchHistory).noquote() << "The watch history's lock file cannot name this process:" << m_path;
    m_fd = fd;
    return Outcome::Locked;
}

} // namespace tavio
