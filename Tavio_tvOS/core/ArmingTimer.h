#pragma once

#include "platform/Scheduler.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavio {

// Arms something a while after it is seen: start() disarms it, and `armed` turns true once `delay` ms
// have passed on the scheduler's clock since the first frame drawn with `item` shown reached the
// screen. A loaded machine may take a fifth of a second to draw that frame; counting from the start
// would leave the viewer less than `delay` to see it. An alert uses it to ignore the keys of its first
// moments, which were meant for what was on the screen before it.
// QML: ArmingTimer { id: arming; delay: 500; item: contentItem }  ...  onAboutToShow: arming.start()
class ArmingTimer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int delay READ delay WRITE setDelay NOTIFY delayChanged)
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool seen READ seen NOTIFY seenChanged)
    Q_PROPERTY(bool armed READ armed NOTIFY armedChanged)

public:
    explicit ArmingTimer(QObject *parent = nullptr);
    ~ArmingTimer() override;

    int delay() const { return m_delay; }
    void setDelay(int delay);
    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);
    // A frame drawn since the last start() has reached the screen (at once when `item` is in no window).
    bool seen() const { return m_seen; }
    bool armed() const { return m_armed; }

    // Disarms and arms again `delay` after the next frame of the item's window reaches the screen (at
    // once when `delay` is 0 or less). Call it before the item shows, or in the same turn of the event
    // loop: the next frame is then one that draws it.
    Q_INVOKABLE void start();

    // The clock of every arming timer started from now on; none: the main event loop's.
    static void setSchedulerForTesting(platform::Scheduler *scheduler);

Q_SIGNALS:
    void delayChanged();
    void itemChanged();
    void seenChanged();
    void armedChanged();

private:
    struct Frames;
    void watchFrames(QQuickWindow *window, quint64 start);
    void stopWatching();
    void shown(quint64 start);
    void setSeen(bool seen);
    void setArmed(bool armed);

    int m_delay = 0;
    QPointer<QQuickItem> m_item;
    bool m_seen = true;
    bool m_armed = true;
    // Counts the starts: a frame or an arming that belongs to an earlier start does nothing.
    quint64 m_start = 0;
    QList<QMetaObject::Connection> m_frameConnections;
};

} // namespace tavio
