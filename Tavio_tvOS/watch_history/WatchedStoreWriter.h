#pragma once

#include "Tavio_tvOS/watch_history/WatchedStoreError.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace tavio {

// One statement of a write, with the values bound to its placeholders.
struct WatchedStatement {
    QString sql;
    QVariantList values;
};

// The thread that owns the "Watched" file's write connection. Saves are queued and committed there
// one after the other, each in one transaction flushed to disk (WAL, synchronous FULL), so the
// thread that hands them over never waits for the disk. A save whose commit fails is rolled back; when
// the failure may pass (a lock, the disk) it is kept and goes out again, in front, with the next
// write, or when submit() is called with no statements; when it cannot (a constraint, a refused
// statement) it is given up. Each save is reported
// once its commit has returned; `reportsReady` then runs on the writer thread.
class WatchedStoreWriter {
public:
    struct Report {
        qint64 number = 0;
        std::optional<WatchedStoreError> error;
        bool givenUp = false; // the save failed for good and will not be written
    };

    // How long a write waits for another connection's lock on the file before it fails.
    static constexpr std::chrono::milliseconds kBusyTimeout{1000};

    explicit WatchedStoreWriter(std::function<void()> reportsReady);
    ~WatchedStoreWriter();

    // Opens (or creates) the file, refuses one that holds another program's tables, sets the
    // journal and migrates the schema. Waits for the answer.
    std::optional<WatchedStoreError> open(const QString &path, bool readOnly);
    // Queues save `number`. With no statements it only writes the kept saves again (reported as
    // `number`, the last one handed over), or reports success when none is kept. `busyTimeout`: how
    // long this write waits for another connection's lock.
    void submit(qint64 number, QList<WatchedStatement> statements,
                std::chrono::milliseconds busyTimeout = kBusyTimeout);
    // Runs the statements in one transaction after everything queued, and waits for the answer.
    // Kept saves go in front of them, or are given up once the statements commit (`dropKept`).
    std::optional<WatchedStoreError> runNow(QList<WatchedStatement> statements, bool dropKept,
                                            WatchedStoreError::Kind failure);
    // Waits until everything queued has been committed or has failed; false when the deadline came
    // first (a disk that does not answer), with the task still running.
    bool waitUntilIdle(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    QList<Report> takeReports();
    // Finishes the queue, closes the connection (which takes the journal into the file) and ends the
    // thread. False when the deadline came first: the thread is left to end on its own, and a later
    // call waits for it again.
    bool close(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // Runs `hook` on the writer thread as a connection is about to close and take its journal into the
    // file, as a disk that stalls there would; none: nothing.
    static void setBeforeCloseForTesting(std::function<void()> hook);

    WatchedStoreWriter(const WatchedStoreWriter &) = delete;
    WatchedStoreWriter &operator=(const WatchedStoreWriter &) = delete;

private:
    struct Connection;

    bool isRunning() const { return m_thread && !m_closing; }
    void run();
    void post(std::function<void()> task);
    template <class R> R runSync(std::function<R()> task);
    void report(qint64 number, std::optional<WatchedStoreError> error, bool givenUp = false);

    std::function<void()> m_reportsReady;
    std::unique_ptr<Connection> m_connection; // used on the writer thread only
    std::unique_ptr<QThread> m_thread;
    bool m_closing = false; // the connection's close and the end are queued

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks; // an empty task ends the thread
    int m_unfinished = 0;                      // queued or running tasks
    QList<Report> m_reports;
};

} // namespace tavio
