/*
 * Binds the transport overlay's properties to the playback control's publishers and turns
 * touch-surface pans into scrub inputs. setViewModel must come before viewDidLoad, which runs
 * once, resets the scrubbing marker and subscribes to each publisher; after that the view model is
 * fixed. Every setter stores its value and emits only when it differs, so repeated publisher
 * values cost QML nothing. Sinks hold a QPointer and live in m_cancelables, so values that arrive
 * after destruction are dropped.
 */
#include "Tavio_tvOS/player/PlayerControlViewController.h"

#include "Tavio_tvOS/player/PlayerLogging.h"
#include "Tavio_tvOS/player/ScrubTimeFormat.h"

#include <cmath>

namespace tavio {

PlayerControlViewController::PlayerControlViewController(QObject *parent)
    : PlayerControlViewController(platform::mainScheduler(), parent) {}

PlayerControlViewController::PlayerControlViewController(platform::Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_scheduler(scheduler) {}

PlayerControlViewController::~PlayerControlViewController() = default;

void PlayerControlViewController::setViewModel(PlayerControlViewModel *viewModel) {
    if (viewModel == m_viewModel)
        return;
    // Once bound, the subscriptions belong to the first view model's control, so a new view model
    // is refused.
    if (m_loaded) {
        qCWarning(lcPlayer) << "The overlay is bound already; its view model stays";
        return;
    }
    m_viewModel = viewModel;
    Q_EMIT viewModelChanged();
}

void PlayerControlViewController::setTransportBarWidth(qreal width) {
    if (width == m_transportBarWidth)
        return;
    m_transportBarWidth = width;
    Q_EMIT transportBarWidthChanged();
    // Both offsets are the bar width times a fraction, so a width change moves the position and
    // the scrubbing marker too.
    Q_EMIT positionOffsetChanged();
    Q_EMIT scrubbingOffsetChanged();
}

qreal PlayerControlViewController::scrubbingOffset() const {
    // A 1000-wide bar and a target of 0.25 give an offset of 250, rounded to whole units.
    return std::round(m_transportBarWidth * qreal(m_scrubTarget));
}

void PlayerControlViewController::viewDidLoad() {
    if (m_loaded)
        return;
    m_loaded = true;
    // The marker's text, target and visibility are reset before any control is looked at, so the
    // overlay has values even when binding fails below.
    setText(m_scrubbingText, scrubTimeText(0.0), &PlayerControlViewController::scrubbingTextChanged);
    setScrubTarget(0);
    setScrubbingViewHidden(true);
    PlayerControlProviding *control = m_viewModel ? m_viewModel->playerControl() : nullptr;
    if (!control) {
        qCWarning(lcPlayer) << "The overlay has no playback control to show";
        return;
    }
    // m_binding is true only while subscribing, so a stopped state delivered then (the player
    // starts stopped) requests no dismissal.
    m_binding = true;
    bind(*control);
    m_binding = false;
}

void PlayerControlViewController::bind(PlayerControlProviding &control) {
    QPointer<PlayerControlViewController> weak(this);

    control.statePublisher()
        .sink([weak](PlayerState state) {
            if (!weak)
                return;
            qCInfo(lcPlayer).noquote() << QStringLiteral("State changed: ") + toString(state);
            // Queued, so the receiver may destroy this overlay without doing so inside the
            // publisher's call.
            if (state == PlayerState::stopped && !weak->m_binding)
                QMetaObject::invokeMethod(
                    weak.data(), [weak] { Q_EMIT weak->dismissRequested(); }, Qt::QueuedConnection);
        })
        .store(m_cancelables);

    control.remainingTimeTextPublisher()
        .sink([weak](const QString &text) {
            if (weak)
                weak->setText(weak->m_remainingText, text, &PlayerControlViewController::remainingTextChanged);
        })
        .store(m_cancelables);

    control.timeTextPublisher()
        .sink([weak](const QString &text) {
            if (weak)
                weak->setText(weak->m_positionText, text, &PlayerControlViewController::positionTextChanged);
        })
        .store(m_cancelables);

    control.positionPublisher()
        .sink([weak](float position) {
            if (weak)
                weak->setPosition(position);
        })
        .store(m_cancelables);

    control.isSeekablePublisher()
        .sink([weak](bool seekable) {
            if (!weak)
                return;
            // m_hasBeenSeekable latches and stays true once set, while the gesture follows every
            // value.
            weak->m_hasBeenSeekable = weak->m_hasBeenSeekable || seekable;
            weak->setScrubbingGestureEnabled(seekable);
        })
        .store(m_cancelables);

    control.isBufferingPublisher()
        .sink([weak](bool buffering) {
            if (weak)
                weak->setBufferingAnimating(buffering);
        })
        .store(m_cancelables);

    control.isScrubbingPublisher()
        .sink([weak](bool scrubbing) {
            if (!weak)
                return;
            // The marker and the panel show while a target is pending and hide once it is applied.
            weak->setScrubbingViewHidden(!scrubbing);
            weak->setPlaybackControlViewHidden(!scrubbing);
        })
        .store(m_cancelables);

    // The reference watches the control's object through a QPointer, so once that object is gone,
    // targets are ignored instead of reaching duration() on it.
    const PlayerControlReference reference(m_viewModel->playerControlObject());
    control.scrubPositionPublisher()
        .sink([weak, reference](float target) {
            // Targets that arrive before the media was ever seekable leave the marker where it is.
            if (!weak || !weak->m_hasBeenSeekable || !reference)
                return;
            weak->setScrubTarget(target);
            // The marker's time is built from the media length in milliseconds and the target
            // fraction.
            weak->setText(weak->m_scrubbingText, scrubTimeText(reference.get()->duration(), target),
                          &PlayerControlViewController::scrubbingTextChanged);
        })
        .store(m_cancelables);

    control.wakeUpPublisher()
        .sink([weak](platform::Void) {
            if (weak)
                weak->setPlaybackControlViewHidden(false);
        })
        .store(m_cancelables);

    // 3 s after the last wake-up, and from then on at every change of state, the panel hides.
    platform::combineLatest(control.wakeUpPublisher().debounce(hideDelay, m_scheduler), control.statePublisher())
        .sink([weak](const std::tuple<platform::Void, PlayerState> &) {
            // combineLatest emits only after both sources have a value. The first debounced
            // wake-up starts it, and after that every state change or later quiet period hides the
            // panel.
            if (weak)
                weak->setPlaybackControlViewHidden(true);
        })
        .store(m_cancelables);
}

void PlayerControlViewController::scrub(qreal translation) {
    PlayerControlProviding *control = m_viewModel ? m_viewModel->playerControl() : nullptr;
    // Without a control or a laid-out bar there is no scale, and a zero width would divide by
    // zero.
    if (!control || m_transportBarWidth <= 0)
        return;
    // A 250-unit pan on a 1000-wide bar sends 0.25 × 0.02 = 0.005 of the media.
    control->handleInput(
        PlayerInput::scrub(float(translation / m_transportBarWidth) * float(surfaceTouchScreenFactor)));
}

void PlayerControlViewController::setText(QString &text, const QString &value,
                                          void (PlayerControlViewController::*changed)()) {
    if (text == value)
        return;
    text = value;
    // `changed` is the signal that belongs to `text`, so one helper serves all three labels.
    Q_EMIT(this->*changed)();
}

void PlayerControlViewController::setPlaybackControlViewHidden(bool hidden) {
    if (hidden == m_playbackControlViewHidden)
        return;
    m_playbackControlViewHidden = hidden;
    Q_EMIT playbackControlViewHiddenChanged();
}

void PlayerControlViewController::setScrubbingViewHidden(bool hidden) {
    if (hidden == m_scrubbingViewHidden)
        return;
    m_scrubbingViewHidden = hidden;
    Q_EMIT scrubbingViewHiddenChanged();
}

void PlayerControlViewController::setScrubbingGestureEnabled(bool enabled) {
    if (enabled == m_scrubbingGestureEnabled)
        return;
    m_scrubbingGestureEnabled = enabled;
    Q_EMIT scrubbingGestureEnabledChanged();
}

void PlayerControlViewController::setBufferingAnimating(bool animating) {
    if (animating == m_bufferingAnimating)
        return;
    m_bufferingAnimating = animating;
    Q_EMIT bufferingAnimatingChanged();
}

void PlayerControlViewController::setPosition(float position) {
    if (position == m_position)
        return;
    m_position = position;
    // positionOffset is computed from this fraction on each read, so only its signal needs
    // sending.
    Q_EMIT positionOffsetChanged();
}

void PlayerControlViewController::setScrubTarget(float target) {
    if (target == m_scrubTarget)
        return;
    m_scrubTarget = target;
    // scrubbingOffset reads this target on each call, so emitting its signal is all that is
    // needed.
    Q_EMIT scrubbingOffsetChanged();
}

} // namespace tavio
