#pragma once

#include <QString>

namespace tavio {

// Lets one instance of the app own the watch history: an OS lock (flock) on the data folder that
// holds the store, held open for this object's life. Every start on this history opens that folder
// the same way, whatever has happened meanwhile to the lock file beside the store (removed, or a link
// or a folder in its place), so wherever the folder can be locked a second start is refused while the
// first runs. The system lets go of the lock when the holder ends, however it ends, so nothing a file
// left behind holds keeps a start out. The lock file ("Watched.sqlite.lock", opened for writing) is
// locked too: an earlier version of the app locks only that file, and it carries the lock alone where
// the folder cannot be opened or locked (a folder without read permission; NFS, which locks only what
// is open for writing). There, removing that file while the first instance runs lets a second start
// create and lock a new one, and run on the same history. A start is refused while either lock is held
// elsewhere. The file names the holder's process for the refusal's message: written only while it is
// a regular file with no other link, so never through a symbolic or a hard link.
class WatchedStoreLock {
public:
    explicit WatchedStoreLock(const QString &storePath);
    ~WatchedStoreLock();

    enum class Outcome {
        Locked,        // this instance owns the history
        HeldElsewhere, // another running instance does
        Unavailable,   // neither the folder nor the file can be locked (the store will report its own trouble)
    };
    Outcome tryLock();
    // The process that holds the lock, after tryLock() found it held elsewhere; 0 when unknown.
    qint64 holder() const { return m_holder; }
    // The lock file's path.
    QString path() const { return m_path; }

    // The folder's lock fails with `error` (an errno value) as a file system that cannot lock it
    // answers; 0: the system's own answer.
    static void setFolderLockErrorForTesting(int error);

    WatchedStoreLock(const WatchedStoreLock &) = delete;
    WatchedStoreLock &operator=(const WatchedStoreLock &) = delete;

private:
    enum class Take { Taken, Held, Failed };
    Take takeFolder(const QString &folder);
    // Opens, locks and, where it may, writes the lock file. `alone`: the folder is not locked, so this
    // lock is the only one.
    Take takeFile(bool alone);

    QString m_path;
    int m_folderFd = -1;
    int m_fileFd = -1;
    qint64 m_holder = 0;
};

} // namespace tavio
