#pragma once

#include <QLockFile>
#include <QString>

namespace tavio {

// Lets one instance of the app own the watch history: a lock file beside the store
// ("Watched.sqlite.lock"), held for this object's life. A lock left by a process that has ended is
// taken over; a running holder keeps it however long it runs.
class WatchedStoreLock {
public:
    explicit WatchedStoreLock(const QString &storePath);

    enum class Outcome {
        Locked,        // this instance owns the history
        HeldElsewhere, // another running instance does
        Unavailable,   // no lock file can be made there (the store will report its own trouble)
    };
    Outcome tryLock();
    // The process that holds the lock, after tryLock() failed; 0 when unknown.
    qint64 holder() const;
    QString path() const { return m_path; }

private:
    QString m_path;
    QLockFile m_lock;
};

} // namespace tavio
