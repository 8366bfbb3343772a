#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace platform {

using Milliseconds = std::chrono::milliseconds;

// Where a publisher's work or delivery runs. Work scheduled without delay keeps its order.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual void schedule(std::function<void()> work) = 0;
    virtual void scheduleAfter(Milliseconds delay, std::function<void()> work) = 0;
    // Monotonic time of this scheduler's clock.
    virtual Milliseconds now() const = 0;
};

// The Qt main event loop ("main queue"). Work is always queued, never run inline; delayed work never
// runs before its delay has passed.
Scheduler &mainScheduler();
// The global thread pool ("global queue of default quality of service").
Scheduler &globalScheduler();

// Time that moves only when a test says so. Due work runs synchronously inside advance(), in time
// order and, for equal times, in scheduling order. Use from one thread.
class VirtualTimeScheduler final : public Scheduler {
public:
    void schedule(std::function<void()> work) override { scheduleAfter(Milliseconds(0), std::move(work)); }
    void scheduleAfter(Milliseconds delay, std::function<void()> work) override {
        std::lock_guard lock(m_mutex);
        m_queue.emplace(Key{m_now + std::max(delay, Milliseconds(0)), m_sequence++}, std::move(work));
    }
    Milliseconds now() const override {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    // Runs everything due up to now + delta, including work that due work schedules meanwhile.
    void advance(Milliseconds delta) {
        Milliseconds target;
        {
            std::lock_guard lock(m_mutex);
            target = m_now + delta;
        }
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard lock(m_mutex);
                if (m_queue.empty() || m_queue.begin()->first.due > target)
                    break;
                auto it = m_queue.begin();
                m_now = it->first.due;
                work = std::move(it->second);
                m_queue.erase(it);
            }
            work();
        }
        std::lock_guard lock(m_mutex);
        m_now = target;
    }
    void run() { advance(Milliseconds(0)); }
    bool hasPendingWork() const {
        std::lock_guard lock(m_mutex);
        return !m_queue.empty();
    }

private:
    struct Key {
        Milliseconds due;
        std::uint64_t sequence;
        bool operator<(const Key &o) const { return due != o.due ? due < o.due : sequence < o.sequence; }
    };
    mutable std::mutex m_mutex;
    Milliseconds m_now{0};
    std::uint64_t m_sequence = 0;
    std::multimap<Key, std::function<void()>> m_queue;
};

} // namespace platform
