#include "Tavio_tvOS/core/Remote.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlEngine>

namespace tavio {

namespace {

// From the start of every application, so the first press is judged like every other.
void watchKeys() {
    Remote::instance();
}

// The keysym of X's Select key (also xkb's, on Wayland), for which Qt has no key.
constexpr quint32 kNativeSelect = 0xff60;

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
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &Remote::deliverHeldRelease);
}

Remote::~Remote() = default;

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

int Remote::releaseHoldBack() const {
    const bool onX = m_holdsBackForTesting.value_or(QGuiApplication::platformName() == QLatin1String("xcb"));
    return onX ? kReleaseSettleMs : 0;
}

void Remote::setHoldsBackReleasesForTesting(std::optional<bool> holdsBack) {
    if (holdsBack == m_holdsBackForTesting)
        return;
    deliverHeldRelease();
    m_holdsBackForTesting = holdsBack;
    Q_EMIT releaseHoldBackChanged();
}

bool Remote::releaseHeldClick(int key) {
    if (!m_heldRelease || m_heldRelease->key() != key || endsLongPress(key))
        return false;
    deliverHeldRelease();
    return true;
}

bool Remote::isJudged(int key) {
    const Intent intent = intentOf(key);
    return intent == Select || intent == PlayPause || intent == Menu;
}

bool Remote::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Judged once, as the window receives it, before any item does; a held-back release was
        // judged when it came.
        if (watched->isWindowType() && !m_delivering) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Sent on as the key it is, to be judged and handled as that key from here on.
            if (const std::unique_ptr<QKeyEvent> ours = withOurKey(*key)) {
                QCoreApplication::sendEvent(watched, ours.get());
                event->setAccepted(ours->isAccepted());
                return true;
            }
            if (m_heldRelease) {
                // The X server's pair for a held key: neither half reaches the screens.
                if (event->type() == QEvent::KeyPress && key->key() == m_heldRelease->key() &&
                    key->nativeScanCode() != 0 && key->timestamp() == m_heldRelease->timestamp()) {
                    m_heldRelease.reset();
                    m_settle.stop();
                    Stroke &stroke = m_strokes[key->key()];
                    stroke.down = true; // still the press that began the hold
                    stroke.heldFor = 0;
                    return true;
                }
                deliverHeldRelease();
            }
            if (isRepeat(*key))
                return true;
            // Only the window system's own events carry its timestamps (and a scan code); events made in
            // the process carry Qt's clock, on which two quick clicks may share a millisecond.
            if (event->type() == QEvent::KeyRelease && isJudged(key->key()) && key->nativeScanCode() != 0 &&
                releaseHoldBack() > 0) {
                m_heldRelease.reset(key->clone());
                m_heldReleaseWindow = static_cast<QWindow *>(watched);
                m_settle.start(releaseHoldBack());
                return true;
            }
            if (event->type() == QEvent::KeyPress)
                Q_EMIT pressed(key->key());
        }
        break;
    case QEvent::FocusOut:
        // The keys' releases now go to another window: nothing counts as held any more.
        if (watched->isWindowType()) {
            deliverHeldRelease();
            m_strokes.clear();
        }
        break;
    case QEvent::ApplicationStateChange:
        if (static_cast<QApplicationStateChangeEvent *>(event)->applicationState() != Qt::ApplicationActive) {
            deliverHeldRelease();
            m_strokes.clear();
        }
        break;
    default:
        break;
    }
    return false;
}

void Remote::deliverHeldRelease() {
    m_settle.stop();
    const std::unique_ptr<QKeyEvent> release = std::move(m_heldRelease);
    if (!release || !m_heldReleaseWindow)
        return;
    m_delivering = true;
    QCoreApplication::sendEvent(m_heldReleaseWindow, release.get());
    m_delivering = false;
}

std::unique_ptr<QKeyEvent> Remote::withOurKey(const QKeyEvent &event) {
    if (event.key() != 0 || event.nativeVirtualKey() != kNativeSelect)
        return nullptr;
    auto ours = std::make_unique<QKeyEvent>(event.type(), Qt::Key_Select, event.modifiers(), event.nativeScanCode(),
                                            event.nativeVirtualKey(), event.nativeModifiers(), event.text(),
                                            event.isAutoRepeat(), quint16(event.count()), event.device());
    ours->setTimestamp(event.timestamp());
    return ours;
}

bool Remote::isRepeat(const QKeyEvent &event) {
    if (!isJudged(event.key()))
        return false;
    Stroke &stroke = m_strokes[event.key()];
    if (event.type() == QEvent::KeyRelease) {
        if (event.isAutoRepeat())
            return true;
        stroke.heldFor =
            stroke.down && event.timestamp() >= stroke.pressedAt ? event.timestamp() - stroke.pressedAt : 0;
        stroke.down = false;
        return false;
    }
    const bool repeat = event.isAutoRepeat() || stroke.down;
    if (!repeat) {
        stroke.pressedAt = event.timestamp();
        stroke.heldFor = 0;
    }
    stroke.down = true;
    return repeat;
}

} // namespace tavio
