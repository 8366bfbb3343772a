#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QKeyEvent;
class QQmlEngine;
class QJSEngine;

namespace tavio {

// The one place that maps the keys of a remote (or a keyboard standing in for it) to what the viewer
// means. Screens handle intents, never raw keys, so a new remote needs one change here.
//   arrows            → Up / Down / Left / Right
//   Return, Enter,
//   Select            → Select (held past longPressInterval: ContextMenu, decided by the screen)
//                       X's own Select keysym, which Qt gives no key, reaches every window as
//                       Qt::Key_Select before any item sees it
//   Escape, Back      → Menu (back one step)
//   Space, Play, Pause,
//   Play/Pause        → PlayPause
//   the Menu key of a keyboard → ContextMenu
//
// It also decides, for the whole application, what a held Select, Play/Pause or Menu is: one press,
// one release. Screens therefore see such a press only when it begins a new press; the key repeat of
// a held key never reaches them, whether or not the window system flagged it (under load the X
// server's repeat often comes unflagged):
//   - a press of a key that is already down (no release seen since its press) is a repeat;
//   - a release followed by a press of the same key with the same window-system timestamp is the
//     X server's repeat (it sends that pair for a held key), not a let-go and a new press. On X
//     such a release is held back until the next key event (or releaseHoldBack ms): it reaches the
//     screens only when no press of the pair follows, so a hold never ends early as a click. Other
//     window systems flag their repeats, and nothing is held back there;
//   - a release or press flagged as a repeat is one.
// On release, endsLongPress() tells whether the press lasted the long-press time, by the events'
// own timestamps, so a busy event loop that runs a screen's hold timer late still sees a long press,
// and a release held back past the long-press time is still a click. A screen's hold timer waits
// longPressInterval + releaseHoldBack and then lets a held-back click go first (releaseHeldClick()).
class Remote final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int longPressInterval READ longPressInterval CONSTANT)
    Q_PROPERTY(int releaseHoldBack READ releaseHoldBack NOTIFY releaseHoldBackChanged)

public:
    ~Remote() override;

    enum Intent { None, Up, Down, Left, Right, Select, Menu, PlayPause, ContextMenu };
    Q_ENUM(Intent)

    static Intent intentOf(int key);
    // QML: Keys.onPressed: (event) => { switch (Remote.intent(event.key)) { ... } }
    Q_INVOKABLE static tavio::Remote::Intent intent(int key) { return intentOf(key); }

    // How long Select must be held before it counts as a long press (the context-menu gesture).
    static constexpr int kLongPressInterval = 500;
    int longPressInterval() const { return kLongPressInterval; }
    // How long a window-system release waits for the press that would make it the X server's repeat.
    // That press comes in the same batch of events; this only bounds the wait when nothing follows.
    static constexpr int kReleaseSettleMs = 40;
    // How long a release of Select, Play/Pause or Menu may be held back: kReleaseSettleMs on X, where
    // a held key repeats as unflagged release and press pairs, else 0 (nothing is held back).
    int releaseHoldBack() const;
    // Tests that play the X server's events on another window system; nullopt: as the window system says.
    void setHoldsBackReleasesForTesting(std::optional<bool> holdsBack);

    // The one instance, watching the application's key events from its start.
    static Remote *instance();
    static Remote *create(QQmlEngine *, QJSEngine *);

    // In a release handler: the press this release ends was held for the long-press time.
    Q_INVOKABLE bool endsLongPress(int key) const;
    // When a hold timer runs out: a release of `key` that is still held back and ends a click by its
    // time reaches its window now, so the click is not taken for a long press. Whether there was one.
    Q_INVOKABLE bool releaseHeldClick(int key);

Q_SIGNALS:
    // A key was pressed (not a held key's repeat), before any item saw it: the viewer is acting.
    void pressed(int key);
    void releaseHoldBackChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit Remote(QObject *parent = nullptr);
    // Whether the key's hold is judged here (Select, Play/Pause, Menu); other keys repeat freely.
    static bool isJudged(int key);
    // True when the event is part of a held key and must not reach the screens.
    bool isRepeat(const QKeyEvent &event);
    // The held-back release goes on to its window after all.
    void deliverHeldRelease();
    // A key event Qt gives no key but whose native key is one of ours, with that key; else null.
    static std::unique_ptr<QKeyEvent> withOurKey(const QKeyEvent &event);

    struct Stroke {
        bool down = false;
        quint64 pressedAt = 0; // the press that began the hold
        quint64 heldFor = 0;   // of the last press that ended
    };
    QHash<int, Stroke> m_strokes;
    // A window-system release of a judged key, until the next key event tells what it was.
    std::unique_ptr<QKeyEvent> m_heldRelease;
    QPointer<QWindow> m_heldReleaseWindow;
    QTimer m_settle;
    bool m_delivering = false;
    std::optional<bool> m_holdsBackForTesting;
};

} // namespace tavio
