#include "Tavio_tvOS/core/ArmingTimer.h"

#include <QPointer>

namespace tavio {

namespace {
platform::Scheduler *g_schedulerForTesting = nullptr;

platform::Scheduler &scheduler() {
    return g_schedulerForTesting ? *g_schedulerForTesting : platform::mainScheduler();
}
} // namespace

ArmingTimer::ArmingTimer(QObject *parent) : QObject(parent) {}

void ArmingTimer::setDelay(int delay) {
    if (delay == m_delay)
        return;
    m_delay = delay;
    Q_EMIT delayChanged();
}

void ArmingTimer::start() {
    const quint64 start = ++m_start;
    if (m_delay <= 0) {
        setArmed(true);
        return;
    }
    setArmed(false);
    QPointer<ArmingTimer> weak(this);
    scheduler().scheduleAfter(platform::Milliseconds(m_delay), [weak, start] {
        if (weak && weak->m_start == start)
            weak->setArmed(true);
    });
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
