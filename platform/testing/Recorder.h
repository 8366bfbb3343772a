/*
 * spinUntil polls a condition while it pumps the calling thread's events, and the Recorder's waits
 * are built on it. A Recorder subscribes as soon as it is made and keeps each value, and the one
 * completion, in a State shared with the sink closures. A mutex guards that State, so delivery on
 * any thread can write to it while the test reads it. The subscription lasts as long as
 * m_cancellable does, or until cancel().
 */
#pragma once

// Test helper: subscribes to a publisher and records what arrives, and on which thread.

#include "platform/Publisher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QThread>

#include <mutex>
#include <optional>

namespace platform::testing {

// Spins the calling thread's event loop until `done` holds; false when the time is up first.
template <class Done> bool spinUntil(int timeoutMs, Done done) {
    QDeadlineTimer deadline(timeoutMs);
    // `done` is asked before the deadline is checked, so even a zero timeout tests it once; the 1
    // ms sleep keeps an idle loop from spinning the processor.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

template <class T> class Recorder {
public:
    explicit Recorder(const Publisher<T> &publisher) : m_state(std::make_shared<State>()) {
        // The closures hold their own shared_ptr, so the State stays valid for a delivery that
        // comes after this Recorder has gone.
        auto state = m_state;
        m_cancellable = publisher.sink(
            [state](Completion c) {
                std::lock_guard lock(state->mutex);
                state->completion = std::move(c);
                // A second completion would replace the first; only the latest one and its thread
                // are kept.
                state->completionThread = QThread::currentThread();
            },
            [state](T v) {
                std::lock_guard lock(state->mutex);
                state->values.push_back(std::move(v));
                state->valueThreads.push_back(QThread::currentThread());
            });
    }

    // Spins the event loop until the publisher completes; false on timeout.
    bool wait(int timeoutMs = 5000) const {
        return spin(timeoutMs, [this] { return completed(); });
    }
    bool waitForValues(qsizetype count, int timeoutMs = 5000) const {
        return spin(timeoutMs, [this, count] { return values().size() >= count; });
    }

    QList<T> values() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->values;
    }
    std::optional<T> lastValue() const {
        std::lock_guard lock(m_state->mutex);
        // The value comes back as a copy taken under the lock.
        return m_state->values.isEmpty() ? std::nullopt : std::optional<T>(m_state->values.last());
    }
    bool completed() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->completion.has_value();
    }
    bool finished() const {
        std::lock_guard lock(m_state->mutex);
        // completed() holds on any completion, while this holds only when that completion reports
        // isFinished().
        return m_state->completion && m_state->completion->isFinished();
    }
    std::optional<Error> error() const {
        std::lock_guard lock(m_state->mutex);
        // Empty both before any completion and for a completion without an error.
        return m_state->completion ? m_state->completion->error : std::nullopt;
    }
    QList<QThread *> valueThreads() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->valueThreads;
    }
    QThread *completionThread() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->completionThread;
    }
    void cancel() { m_cancellable.cancel(); }

private:
    template <class Done> static bool spin(int timeoutMs, Done done) { return spinUntil(timeoutMs, done); }

    struct State {
        std::mutex mutex;
        QList<T> values;
        QList<QThread *> valueThreads;
        std::optional<Completion> completion;
        QThread *completionThread = nullptr;
    };
    std::shared_ptr<State> m_state;
    AnyCancellable m_cancellable;
};

} // namespace platform::testing
