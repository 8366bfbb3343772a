#include "Tavio_tvOS/core/Remote.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlEngine>

namespace tavio {

namespace {

// From the start of every application, so the first press is judged like every other.
void watchKeys() {
    Remote::instance();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchKeys)

Remote::Intent Remote::intentOf(int key) {
    switch (key) {
    case Qt::Key_Up:
        return Up;
    case Qt::Key_Down:
        return Down;
    case Qt::Key_Left:
        return Left;
    case Qt::Key_Right:
        return Right;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        return Select;
    case Qt::Key_Escape:
    case Qt::Key_Back:
        return Menu;
    case Qt::Key_Space:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_Play:
        return PlayPause;
    case Qt::Key_Menu:
        return ContextMenu;
    default:
        return None;
    }
}

Remote::Remote(QObject *parent) : QObject(parent) {
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

Remote *Remote::instance() {
    static QPointer<Remote> remote;
    if (!remote)
        remote = new Remote(QCoreApplication::instance());
    return remote;
}

Remote *Remote::create(QQmlEngine *, QJSEngine *) {
    Remote *remote = instance();
    QQmlEngine::setObjectOwnership(remote, QQmlEngine::CppOwnership);
    return remote;
}

bool Remote::endsLongPress(int key) const {
    return m_strokes.value(key).heldFor >= kLongPressInterval;
}

bool Remote::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Judged once, as the window receives it, before any item does.
        if (watched->isWindowType()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (isRepeat(*key))
                return true;
            if (event->type() == QEvent::KeyPress)
                Q_EMIT pressed(key->key());
        }
        break;
    case QEvent::FocusOut:
        // The keys' releases now go to another window: nothing counts as held any more.
        if (watched->isWindowType())
            m_strokes.clear();
        break;
    case QEvent::ApplicationStateChange:
        if (static_cast<QApplicationStateChangeEvent *>(event)->applicationState() != Qt::ApplicationActive)
            m_strokes.clear();
        break;
    default:
        break;
    }
    return false;
}

bool Remote::isRepeat(const QKeyEvent &event) {
    if (intentOf(event.key()) != Select)
        return false;
    Stroke &stroke = m_strokes[event.key()];
    // Only the window system's own events carry its timestamps (and a scan code); events made in the
    // process carry Qt's clock, on which two quick presses may share a millisecond.
    const bool fromWindowSystem = event.nativeScanCode() != 0;
    if (event.type() == QEvent::KeyRelease) {
        if (event.isAutoRepeat())
            return true;
        stroke.heldFor =
            stroke.down && event.timestamp() >= stroke.pressedAt ? event.timestamp() - stroke.pressedAt : 0;
        stroke.down = false;
        stroke.releasedAt = event.timestamp();
        stroke.releaseFromWindowSystem = fromWindowSystem;
        stroke.lastWasRelease = true;
        return false;
    }
    const bool serverRepeat = stroke.lastWasRelease && stroke.releaseFromWindowSystem && fromWindowSystem &&
                              event.timestamp() == stroke.releasedAt;
    stroke.lastWasRelease = false;
    const bool repeat = event.isAutoRepeat() || stroke.down || serverRepeat;
    if (!repeat) {
        stroke.pressedAt = event.timestamp();
        stroke.heldFor = 0;
    }
    stroke.down = true;
    return repeat;
}

} // namespace tavio
