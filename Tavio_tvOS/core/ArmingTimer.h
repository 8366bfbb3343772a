#pragma once

#include "platform/Scheduler.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// Arms something a while after it comes up: start() disarms it, and `armed` turns true once `delay`
// ms have passed on the scheduler's clock. An alert uses it to ignore the keys of its first moments,
// which were meant for what was on the screen before it.
// QML: ArmingTimer { id: arming; delay: 500 }  ...  onAboutToShow: arming.start()
class ArmingTimer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int delay READ delay WRITE setDelay NOTIFY delayChanged)
    Q_PROPERTY(bool armed READ armed NOTIFY armedChanged)

public:
    explicit ArmingTimer(QObject *parent = nullptr);

    int delay() const { return m_delay; }
    void setDelay(int delay);
    bool armed() const { return m_armed; }

    // Disarms and arms again after `delay` (at once when it is 0 or less).
    Q_INVOKABLE void start();

    // The clock of every arming timer started from now on; none: the main event loop's.
    static void setSchedulerForTesting(platform::Scheduler *scheduler);

Q_SIGNALS:
    void delayChanged();
    void armedChanged();

private:
    void setArmed(bool armed);

    int m_delay = 0;
    bool m_armed = true;
    // Counts the starts: an arming scheduled by an earlier start does nothing.
    quint64 m_start = 0;
};

} // namespace tavio
