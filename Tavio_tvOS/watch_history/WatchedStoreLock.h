#pragma once

#include <QString>

namespace tavio {

// Lets one instance of the app own the watch history: an OS lock (flock) on a file beside the store
// ("Watched.sqlite.lock"), held open for this object's life. The system lets go of it when the
// holder ends, however it ends, so whatever a file left behind holds (nothing, another program's
// text, a process that is gone, another machine's name) never keeps a start out; a running holder
// keeps it however long it runs. The file names the holder's process, for the refusal's message.
// Where the lock file cannot be opened (a link, a folder in its place) the data folder itself is
// locked instead, so a second instance is still refused (without the holder's process number).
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
    QString path() const { return m_path; }

    WatchedStoreLock(const WatchedStoreLock &) = delete;
    WatchedStoreLock &operator=(const WatchedStoreLock &) = delete;

private:
    // Locks the open `fd` and keeps it; `namesHolder`: it is the lock file, which names the process.
    Outcome take(int fd, bool namesHolder);

    QString m_path;
    int m_fd = -1;
    qint64 m_holder = 0;
};

} // namespace tavio
