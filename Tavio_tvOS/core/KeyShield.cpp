/*
 * Stops key presses and releases from reaching a QML item's subtree by filtering events on the
 * item's window. setTarget() follows the target's windowChanged signal, so watchWindow() moves the
 * filter whenever the item changes window. While active, eventFilter() consumes a key event only
 * when the window's active focus item is the target or one of its descendants.
 */
#include "Tavio_tvOS/core/KeyShield.h"

#include <QEvent>

namespace tavio {

KeyShield::KeyShield(QObject *parent) : QObject(parent) {}

KeyShield::~KeyShield() {
    if (m_window)
        m_window->removeEventFilter(this);
}

void KeyShield::setTarget(QQuickItem *target) {
    if (target == m_target)
        return;
    // Drops the previous target's connection, so an old item can no longer move the filter.
    disconnect(m_windowChange);
    m_target = target;
    if (m_target)
        m_windowChange = connect(m_target, &QQuickItem::windowChanged, this, &KeyShield::watchWindow);
    watchWindow();
    Q_EMIT targetChanged();
}

void KeyShield::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
}

void KeyShield::watchWindow() {
    QQuickWindow *window = m_target ? m_target->window() : nullptr;
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool KeyShield::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (!m_active || !m_target || watched != m_window)
            break;
        const QQuickItem *focus = m_window->activeFocusItem();
        if (focus && (focus == m_target || m_target->isAncestorOf(focus))) {
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace tavio
