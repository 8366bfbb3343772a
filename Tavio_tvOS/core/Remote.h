#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;

namespace tavio {

// The one place that maps the keys of a remote (or a keyboard standing in for it) to what the viewer
// means. Screens handle intents, never raw keys, so a new remote needs one change here.
//   arrows            → Up / Down / Left / Right
//   Return, Enter,
//   Select            → Select (held past longPressInterval: ContextMenu, decided by the screen)
//   Escape, Back      → Menu (back one step)
//   Space, Play, Pause,
//   Play/Pause        → PlayPause
//   the Menu key of a keyboard → ContextMenu
class Remote final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int longPressInterval READ longPressInterval CONSTANT)

public:
    enum Intent { None, Up, Down, Left, Right, Select, Menu, PlayPause, ContextMenu };
    Q_ENUM(Intent)

    using QObject::QObject;

    static Intent intentOf(int key);
    // QML: Keys.onPressed: (event) => { switch (Remote.intent(event.key)) { ... } }
    Q_INVOKABLE static tavio::Remote::Intent intent(int key) { return intentOf(key); }

    // How long Select must be held before it counts as a long press (the context-menu gesture).
    static constexpr int kLongPressInterval = 500;
    int longPressInterval() const { return kLongPressInterval; }
};

} // namespace tavio
