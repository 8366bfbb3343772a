#pragma once

#include <QString>

namespace tavio {

// Lets one instance of the app own the watch history: an OS lock (flock) on the data folder that
// holds the store, held open for this object's life. Every start on this history opens that folder
// the same way, whatever has happened meanwhile to the lock file beside the store (removed, or a link
// or a folder in its place), so a second start is always refused while the first runs. The system
// lets go of the lock when the holder ends, however it ends, so nothing a file left behind holds
// keeps a start out. The lock file ("Watched.sqlite.lock") names the holder's process for the
// refusal's message: written where it can be, never through a link. It is locked too, as an earlier
// version of the app locks only that file.
class WatchedStoreLock {
public:
    explicit WatchedStoreLock(const QString &storePath);
    ~WatchedStoreLock();

    enum class Outcome {
        Locked,        // this instance owns the history
        HeldElsewhere, // another running instance does
        Unavailable,   // nothing there can be locked (the store will report its own trouble)
    };
    Outcome tryLock();
    // The process that holds the lock, after tryLock() found it held elsewhere; 0 when unknown.
    qint64 holder() const { return m_holder; }
    // The lock file's path.
    QString path() const { return m_path; }

    WatchedStoreLock(const WatchedStoreLock &) = delete;
    WatchedStoreLock &operator=(const WatchedStoreLock &) = delete;

private:
    // Opens, locks and writes the lock file beside the folder's lock; false when another process
    // holds it.
    bool takeFile();

    QString m_path;
    int m_folderFd = -1;
    int m_fileFd = -1;
    qint64 m_holder = 0;
};

} // namespace tavio
