/*
 * Runs every write to the watched-history SQLite file on one dedicated thread. Callers post
 * closures to a mutex-guarded queue, and run() pops and executes them in order. A count of
 * unfinished tasks lets waitUntilIdle and close tell when the queue has drained. The Connection is
 * touched only from that thread: it caches prepared statements by SQL text and keeps saves that
 * failed for a passing reason, so they go out again in front of the next write. open and runNow
 * block on a future for their answer, while submit returns at once and delivers its outcome
 * through the report list and the reportsReady callback.
 */
#include "Tavio_tvOS/watch_history/WatchedStoreWriter.h"

#include "Tavio_tvOS/watch_history/WatchHistoryLog.h"
#include "Tavio_tvOS/watch_history/WatchedStoreSchema.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <future>

namespace tavio {

namespace {

// Failures that a later attempt may get past: another connection's lock, the disk (I/O, full), the
// memory. Anything else (a constraint, a statement the file refuses, a read-only file) fails the
// same way every time.
bool isTransient(const QSqlError &error) {
    // The driver gives the native code as text.
    bool numeric = false;
    // Masking keeps the low byte, so an extended code such as 261 gives 261 & 0xff = 5 and counts
    // as busy.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff; // the primary code of an extended one
    // Empty or non-numeric code text counts as permanent, so such a save is given up rather than
    // kept.
    if (!numeric)
        return false;
    switch (code) {
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
    case 7:  // SQLITE_NOMEM
    case 10: // SQLITE_IOERR
    case 13: // SQLITE_FULL
    case 15: // SQLITE_PROTOCOL
        return true;
    default:
        return false;
    }
}

// The test hook is shared by every writer; it is read on the writer thread under its own mutex
// because setBeforeCloseForTesting may run on any thread.
std::mutex g_beforeCloseMutex;
std::function<void()> g_beforeClose;

} // namespace

// This state belongs to the writer thread alone; only tasks posted to the queue use it.
struct WatchedStoreWriter::Connection {
    QString name;
    QSqlDatabase db;
    QHash<QString, QSqlQuery> statements;
    QList<WatchedStatement> kept; // saves whose commit failed for a passing reason, in order

    std::optional<WatchedStoreError> open(const QString &path, bool readOnly) {
        // The counter is process-wide, so each open registers a distinct Qt connection name: the
        // first is "tavio-watched-writer-1", the next "-2".
        static std::atomic<int> connections{0};
        name = QStringLiteral("tavio-watched-writer-%1").arg(++connections);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Only this connection writes; the readers of the GUI thread never hold it up for long.
        const QString busy = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeout.count());
        // A read-only open gives, for example, "QSQLITE_BUSY_TIMEOUT=1000;QSQLITE_OPEN_READONLY".
        db.setConnectOptions(readOnly ? busy + QStringLiteral(";QSQLITE_OPEN_READONLY") : busy);
        std::optional<WatchedStoreError> error;
        if (!db.open())
            error = WatchedStoreError{WatchedStoreError::Kind::NotOpen, db.lastError().text()};
        else
            error = watched_schema::prepare(db, readOnly);
        // After a failed open or prepare, the connection is closed at once, so its name is
        // released and a later open starts clean.
        if (error)
            close();
        return error;
    }

    void close() {
        // Cached queries and kept saves go before the database closes, because the queries hold on
        // to it.
        statements.clear();
        kept.clear();
        // The isValid check lets close run twice, for example from the close task after a failed
        // open has already closed the connection.
        if (db.isValid()) {
            db.close();
            // The handle is dropped before removeDatabase so that no copy of the connection is
            // still in use when its name is removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
    }

    // The result is ignored; submit sets the timeout for one write and then restores kBusyTimeout.
    void setBusyTimeout(std::chrono::milliseconds timeout) {
        // Our own number, not outside input.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(timeout.count()));
    }

    // Each distinct SQL text is prepared once per connection. A statement that fails to prepare is
    // not cached but parked in `unprepared`, so the caller can still read its lastError through
    // the returned reference.
    QSqlQuery &statement(const QString &sql, bool *prepared) {
        auto it = statements.find(sql);
        if (it == statements.end()) {
            QSqlQuery q(db);
            *prepared = q.prepare(sql);
            if (!*prepared) {
                unprepared = std::move(q);
                return unprepared;
            }
            it = statements.emplace(sql, std::move(q));
        }
        *prepared = true;
        return *it;
    }

    // All of them or nothing, in one transaction. `transient` tells whether a failure may pass.
    std::optional<WatchedStoreError> transact(const QList<WatchedStatement> &all, WatchedStoreError::Kind failure,
                                              bool *transient = nullptr) {
        const auto fail = [&](const QSqlError &error) {
            if (transient)
                *transient = isTransient(error);
            return WatchedStoreError{failure, error.text()};
        };
        // The flag is preset to true, so the NotOpen return leaves a save kept rather than given
        // up.
        if (transient)
            *transient = true;
        if (!db.isOpen())
            return WatchedStoreError{WatchedStoreError::Kind::NotOpen, {}};
        if (!db.transaction())
            return fail(db.lastError());
        for (const WatchedStatement &s : all) {
            bool prepared = false;
            QSqlQuery &q = statement(s.sql, &prepared);
            if (prepared) {
                // Values are bound by position and must follow the order of the placeholders.
                for (int i = 0; i < s.values.size(); ++i)
                    q.bindValue(i, s.values.at(i));
            }
            if (!prepared || !q.exec()) {
                // The error is read before rollback, which can replace the query's last error.
                const QSqlError error = q.lastError();
                db.rollback();
                return fail(error);
            }
        }
        if (!db.commit()) {
            const QSqlError error = db.lastError();
            // A failed commit can leave the transaction open; the rollback ends it so the next
            // transact can begin.
            db.rollback();
            return fail(error);
        }
        return std::nullopt;
    }

    // Writes a save after the kept ones. A passing failure keeps it for the next write; one that
    // can never succeed gives it up (with a line), so that it holds no later save back. Kept saves
    // only ever failed for a passing reason: when they go out with a save that cannot be written,
    // they are tried alone first.
    std::optional<WatchedStoreError> write(const QList<WatchedStatement> &statements, bool *givenUp) {
        *givenUp = false;
        bool transient = true;
        // Example: with kept save A and new save B, both go in one transaction. If B hits a
        // constraint, the failure is permanent and A is tried alone below, so B's fault does not
        // drop A.
        auto error = transact(kept + statements, WatchedStoreError::Kind::Save, &transient);
        if (!error) {
            kept.clear();
            return std::nullopt;
        }
        if (!transient && !kept.isEmpty()) {
            bool keptTransient = true;
            const auto keptError = transact(kept, WatchedStoreError::Kind::Save, &keptTransient);
            // If A also fails alone for a passing reason, B joins the kept list behind A without
            // being tried alone, and A's error is returned.
            if (keptError && keptTransient) {
                kept += statements;
                return keptError;
            }
            // If A fails for good alone, it is logged and dropped; then B is tried on its own.
            if (keptError)
                giveUp(*keptError);
            kept.clear();
            error = transact(statements, WatchedStoreError::Kind::Save, &transient);
            // When B commits alone, the answer describes A: no error when A committed, otherwise
            // A's error, with givenUp set.
            if (!error) {
                *givenUp = keptError.has_value();
                return keptError;
            }
        }
        // This is reached with no kept saves, or when B still failed alone: a passing failure
        // keeps B, a permanent one gives it up.
        if (transient) {
            kept += statements;
        } else {
            giveUp(*error);
            *givenUp = true;
        }
        return error;
    }

    static void giveUp(const WatchedStoreError &error) {
        qCWarning(lcWatchHistory).noquote()
            << "[CORE-DATA] A save that can never be written is given up:" << error.description();
    }

    QSqlQuery unprepared;
};

WatchedStoreWriter::WatchedStoreWriter(std::function<void()> reportsReady)
    : m_reportsReady(std::move(reportsReady)), m_connection(std::make_unique<Connection>()) {
    // The thread starts in the constructor, so tasks can be posted straight away.
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(QStringLiteral("WatchedWriter"));
    m_thread->start();
}

WatchedStoreWriter::~WatchedStoreWriter() {
    close();
}

void WatchedStoreWriter::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            // The predicate guards against spurious wakeups.
            m_wake.wait(lock, [this] { return !m_tasks.empty(); });
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // An empty task is the stop marker from close. It still decrements the count, so the queue
        // reads as idle before the thread returns.
        const bool stop = !task;
        if (task)
            task();
        {
            std::lock_guard lock(m_mutex);
            // The count drops only after the task has run, so idle means finished, not merely
            // dequeued.
            if (--m_unfinished == 0)
                m_idle.notify_all();
        }
        if (stop)
            return;
    }
}

void WatchedStoreWriter::post(std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    // A task is counted when it is posted, so a queued but unstarted task keeps the writer from
    // reading as idle.
    ++m_unfinished;
    m_tasks.push_back(std::move(task));
    m_wake.notify_one();
}

template <class R> R WatchedStoreWriter::runSync(std::function<R()> task) {
    std::promise<R> promise;
    auto answer = promise.get_future();
    // Both are captured by reference, and answer.get() keeps this frame alive until the writer
    // thread sets the value. This must not be called from the writer thread, whose queue would
    // never reach the task.
    post([&promise, &task] { promise.set_value(task()); });
    return answer.get();
}

void WatchedStoreWriter::report(qint64 number, std::optional<WatchedStoreError> error, bool givenUp) {
    {
        std::lock_guard lock(m_mutex);
        // The report is added under the mutex because takeReports reads the list from another
        // thread. The callback runs after the lock is released, so it may call takeReports.
        m_reports.append(Report{number, std::move(error), givenUp});
    }
    if (m_reportsReady)
        m_reportsReady();
}

std::optional<WatchedStoreError> WatchedStoreWriter::open(const QString &path, bool readOnly) {
    if (!isRunning())
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen, QStringLiteral("the writer has ended")};
    return runSync<std::optional<WatchedStoreError>>([this, &path, readOnly] {
        // Closing first lets open be called again on the same writer; the connection registers
        // under a new name.
        m_connection->close();
        return m_connection->open(path, readOnly);
    });
}

void WatchedStoreWriter::submit(qint64 number, QList<WatchedStatement> statements,
                                std::chrono::milliseconds busyTimeout) {
    if (!isRunning()) {
        // Once close has been queued, the save is reported NotOpen at once from the calling
        // thread, without queuing.
        report(number, WatchedStoreError{WatchedStoreError::Kind::NotOpen, {}});
        return;
    }
    post([this, number, statements = std::move(statements), busyTimeout] {
        Connection &c = *m_connection;
        // Nothing new and nothing kept means immediate success; no statements with kept saves
        // replays the kept ones.
        if (c.kept.isEmpty() && statements.isEmpty()) {
            report(number, std::nullopt);
            return;
        }
        // Example: a submit with 5000 ms runs this write with busy_timeout 5000, then sets it back
        // to 1000 for later writes.
        if (busyTimeout != kBusyTimeout)
            c.setBusyTimeout(busyTimeout);
        bool givenUp = false;
        auto error = c.write(statements, &givenUp);
        if (busyTimeout != kBusyTimeout)
            c.setBusyTimeout(kBusyTimeout);
        report(number, std::move(error), givenUp);
    });
}

std::optional<WatchedStoreError> WatchedStoreWriter::runNow(QList<WatchedStatement> statements, bool dropKept,
                                                            WatchedStoreError::Kind failure) {
    if (!isRunning())
        return WatchedStoreError{WatchedStoreError::Kind::NotOpen, {}};
    return runSync<std::optional<WatchedStoreError>>([this, &statements, dropKept, failure] {
        Connection &c = *m_connection;
        // With dropKept the kept saves are left out, and the clear below discards them once the
        // statements commit; on failure they stay.
        auto error = c.transact(dropKept ? statements : c.kept + statements, failure);
        if (!error)
            c.kept.clear();
        return error;
    });
}

bool WatchedStoreWriter::waitUntilIdle(QDeadlineTimer deadline) {
    std::unique_lock lock(m_mutex);
    const auto idle = [this] { return m_unfinished == 0; };
    if (deadline.isForever()) {
        m_idle.wait(lock, idle);
        return true;
    }
    // The predicate's value at the deadline is returned, so false means some task is still queued
    // or running.
    return m_idle.wait_for(lock, deadline.remainingTimeAsDuration(), idle);
}

QList<WatchedStoreWriter::Report> WatchedStoreWriter::takeReports() {
    std::lock_guard lock(m_mutex);
    // The list is handed over and left empty, so each report is taken once.
    return std::exchange(m_reports, {});
}

void WatchedStoreWriter::setBeforeCloseForTesting(std::function<void()> hook) {
    std::lock_guard lock(g_beforeCloseMutex);
    g_beforeClose = std::move(hook);
}

bool WatchedStoreWriter::close(QDeadlineTimer deadline) {
    // When the thread has already been joined, a repeated close or the destructor returns at once.
    if (!m_thread)
        return true;
    // The close task and the stop marker are queued only once; a call after a timeout only waits
    // again.
    if (!m_closing) {
        m_closing = true;
        // This task runs after every earlier queued save, so those commit before the connection
        // goes.
        post([this] {
            std::function<void()> beforeClose;
            {
                std::lock_guard lock(g_beforeCloseMutex);
                beforeClose = g_beforeClose;
            }
            if (beforeClose)
                beforeClose();
            m_connection->close();
        });
        post({});
    }
    // On timeout m_thread is kept, so a later close or the destructor waits for it again.
    if (!waitUntilIdle(deadline))
        return false;
    // Once idle, the stop marker has run, so this only joins a thread that is returning.
    m_thread->wait();
    m_thread.reset();
    return true;
}

} // namespace tavio
