#pragma once

// Moments stamped on the thread where they happen (libVLC's, the render thread, the GUI thread) on
// one steady clock, and a wait for them in an event loop. The GUI thread then runs as the app's does,
// asleep in its event loop until something wakes it; a polling wait (QTRY_*, QTest::qWaitFor) sleeps
// up to 10 ms between its passes and so delays every hop to the GUI thread it is meant to time.

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>

namespace bench {

// Nanoseconds on the steady clock; the same on every thread.
inline qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A moment stamped once: the first stamp holds. Any thread.
class Moment {
public:
    // Whether this call made the stamp.
    bool stamp(qint64 at = nowNs()) {
        qint64 none = -1;
        return m_at.compare_exchange_strong(none, at);
    }
    bool isSet() const { return m_at.load() >= 0; }
    qint64 at() const { return m_at.load(); }
    // Milliseconds from `origin` to this moment; -1 when either is not set.
    double msSince(const Moment &origin) const {
        return isSet() && origin.isSet() ? double(at() - origin.at()) / 1e6 : -1;
    }
    void clear() { m_at = -1; }

private:
    std::atomic<qint64> m_at{-1};
};

// The GUI thread's wait for what other threads stamp: it runs the event loop until `done` holds and
// wakes at every wake(), which any thread may call.
class EventWait {
public:
    EventWait() {
        m_timeout.setSingleShot(true);
        QObject::connect(&m_timeout, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    }

    void wake() { QMetaObject::invokeMethod(&m_loop, &QEventLoop::quit, Qt::QueuedConnection); }

    // Whether `done` held within `timeoutMs`.
    bool until(const std::function<bool()> &done, int timeoutMs) {
        const QDeadlineTimer deadline(timeoutMs);
        while (!done() && !deadline.hasExpired()) {
            m_timeout.start(int(std::max<qint64>(1, deadline.remainingTime())));
            m_loop.exec();
            m_timeout.stop();
        }
        return done();
    }

private:
    QEventLoop m_loop;
    QTimer m_timeout;
};

} // namespace bench
