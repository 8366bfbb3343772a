#include "Tavio_tvOS/core/ArmingTimer.h"

#include <QQuickWindow>

#include <atomic>

namespace tavio {

namespace {
platform::Scheduler *g_schedulerForTesting = nullptr;

platform::Scheduler &scheduler() {
    return g_schedulerForTesting ? *g_schedulerForTesting : platform::mainScheduler();
}
} // namespace

// What the window's render loop reports of one start, shared with the thread that renders (the GUI
// thread or Qt Quick's render thread).
struct ArmingTimer::Frames {
    // The scene was synchronised after the start: the frame being drawn holds the item as it is now.
    std::atomic<bool> synced = false;
    // That frame has been swapped to the screen.
    std::atomic<bool> shown = false;
};

ArmingTimer::ArmingTimer(QObject *parent) : QObject(parent) {}

ArmingTimer::~ArmingTimer() {
    stopWatching();
}

void ArmingTimer::setDelay(int delay) {
    if (delay == m_delay)
        return;
    m_delay = delay;
    Q_EMIT delayChanged();
}

void ArmingTimer::setItem(QQuickItem *item) {
    if (item == m_item)
        return;
    m_item = item;
    Q_EMIT itemChanged();
}

void ArmingTimer::start() {
    const quint64 start = ++m_start;
    stopWatching();
    setSeen(false);
    setArmed(m_delay <= 0);
    if (QQuickWindow *window = m_item ? m_item->window() : nullptr)
        watchFrames(window, start);
    else
        shown(start); // nothing draws it: count from now
}

void ArmingTimer::watchFrames(QQuickWindow *window, quint64 start) {
    // The scene is synchronised while the GUI thread waits, so a synchronisation that follows this
    // call sees the item shown and polished; a frame already being drawn, or swapped but not yet
    // reported, is older and does not count. Both are marked where the render loop runs, before the
    // report reaches this object.
    auto frames = std::make_shared<Frames>();
    m_frameConnections = {
        connect(
            window, &QQuickWindow::afterSynchronizing, window, [frames] { frames->synced = true; },
            Qt::DirectConnection),
        connect(
            window, &QQuickWindow::frameSwapped, window,
            [frames] {
                if (frames->synced)
                    frames->shown = true;
            },
            Qt::DirectConnection),
        // Queued when the frame comes from the render thread, and connected after the marks above.
        connect(window, &QQuickWindow::frameSwapped, this,
                [this, frames, start] {
                    if (frames->shown && m_start == start)
                        shown(start);
                }),
    };
}

void ArmingTimer::stopWatching() {
    for (const QMetaObject::Connection &connection : std::as_const(m_frameConnections))
        disconnect(connection);
    m_frameConnections.clear();
}

void ArmingTimer::shown(quint64 start) {
    stopWatching();
    setSeen(true);
    if (m_armed)
        return;
    QPointer<ArmingTimer> weak(this);
    scheduler().scheduleAfter(platform::Milliseconds(m_delay), [weak, start] {
        if (weak && weak->m_start == start)
            weak->setArmed(true);
    });
}

void ArmingTimer::setSeen(bool seen) {
    if (seen == m_seen)
        return;
    m_seen = seen;
    Q_EMIT seenChanged();
}

void ArmingTimer::setArmed(bool armed) {
    if (armed == m_armed)
        return;
    m_armed = armed;
    Q_EMIT armedChanged();
}

void ArmingTimer::setSchedulerForTesting(platform::Scheduler *scheduler) {
    g_schedulerForTesting = scheduler;
}

} // namespace tavio
