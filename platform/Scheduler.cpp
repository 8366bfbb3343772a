#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>

namespace platform {

namespace {

Milliseconds monotonicNow() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return Milliseconds(clock.elapsed());
}

void onMainThread(std::function<void()> work) {
    QObject *app = QCoreApplication::instance();
    if (!app)
        return; // no event loop any more (shutting down): nothing can run
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

class MainScheduler final : public Scheduler {
public:
    void schedule(std::function<void()> work) override { onMainThread(std::move(work)); }
    void scheduleAfter(Milliseconds delay, std::function<void()> work) override {
        if (delay <= Milliseconds(0))
            return schedule(std::move(work));
        // Precise: Qt makes timers of 2 s and more coarse, and a coarse timer may fire up to 5 % early,
        // which a wait the viewer counts on (a scrub, hiding the overlay) must never do.
        onMainThread([delay, work = std::move(work)]() mutable {
            QTimer::singleShot(delay, Qt::PreciseTimer, QCoreApplication::instance(), std::move(work));
        });
    }
    Milliseconds now() const override { return monotonicNow(); }
};

class GlobalScheduler final : public Scheduler {
public:
    void schedule(std::function<void()> work) override { QThreadPool::globalInstance()->start(std::move(work)); }
    void scheduleAfter(Milliseconds delay, std::function<void()> work) override {
        if (delay <= Milliseconds(0))
            return schedule(std::move(work));
        // Timers need an event loop; the main one counts time, the pool runs the work.
        mainScheduler().scheduleAfter(delay, [this, work = std::move(work)]() mutable { schedule(std::move(work)); });
    }
    Milliseconds now() const override { return monotonicNow(); }
};

} // namespace

Scheduler &mainScheduler() {
    static MainScheduler instance;
    return instance;
}

Scheduler &globalScheduler() {
    static GlobalScheduler instance;
    return instance;
}

} // namespace platform
