#include "Tavio_tvOS/watch_history/WatchedStoreLock.h"

#include <QDir>
#include <QFileInfo>

namespace tavio {

WatchedStoreLock::WatchedStoreLock(const QString &storePath)
    : m_path(storePath + QStringLiteral(".lock")), m_lock(m_path) {
    // An instance may run for days: only a holder that has ended makes the lock stale.
    m_lock.setStaleLockTime(0);
}

WatchedStoreLock::Outcome WatchedStoreLock::tryLock() {
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (m_lock.tryLock(0))
        return Outcome::Locked;
    return m_lock.error() == QLockFile::LockFailedError ? Outcome::HeldElsewhere : Outcome::Unavailable;
}

qint64 WatchedStoreLock::holder() const {
    qint64 pid = 0;
    QString host;
    QString application;
    return m_lock.getLockInfo(&pid, &host, &application) ? pid : 0;
}

} // namespace tavio
