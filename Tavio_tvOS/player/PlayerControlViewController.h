#pragma once

#include "Tavio_tvOS/player/PlayerControlViewModel.h"
#include "platform/Publisher.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// The transport overlay's logic: what its panel, bar, labels, spinner and scrubbing marker show,
// bound to the playback control, and the touch-surface pan that scrubs. The overlay's QML draws
// these values over the picture. The panel shows at every wake-up and hides 3 s after the last one;
// a stop (not the end of the media) asks for the player to be closed.
class PlayerControlViewController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(tavio::PlayerControlViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    // The bar's width: the reference of every horizontal position.
    Q_PROPERTY(
        qreal transportBarWidth READ transportBarWidth WRITE setTransportBarWidth NOTIFY transportBarWidthChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionTextChanged)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY remainingTextChanged)
    // Where the playing position lies along the bar.
    Q_PROPERTY(qreal positionOffset READ positionOffset NOTIFY positionOffsetChanged)
    Q_PROPERTY(bool scrubbingGestureEnabled READ scrubbingGestureEnabled NOTIFY scrubbingGestureEnabledChanged)
    Q_PROPERTY(bool bufferingAnimating READ bufferingAnimating NOTIFY bufferingAnimatingChanged)
    Q_PROPERTY(bool playbackControlViewHidden READ playbackControlViewHidden NOTIFY playbackControlViewHiddenChanged)
    // The scrubbing marker: shown while a target is pending, at the target, with its time.
    Q_PROPERTY(bool scrubbingViewHidden READ scrubbingViewHidden NOTIFY scrubbingViewHiddenChanged)
    Q_PROPERTY(qreal scrubbingOffset READ scrubbingOffset NOTIFY scrubbingOffsetChanged)
    Q_PROPERTY(QString scrubbingText READ scrubbingText NOTIFY scrubbingTextChanged)

public:
    // A swipe across the whole bar moves the target by this share of the media per pan event.
    static constexpr double surfaceTouchScreenFactor = 0.02;
    // The panel hides this long after the last wake-up.
    static constexpr platform::Milliseconds hideDelay{3000};

    explicit PlayerControlViewController(QObject *parent = nullptr);
    // The hide timer on `scheduler` (tests: virtual time).
    explicit PlayerControlViewController(platform::Scheduler &scheduler, QObject *parent = nullptr);
    ~PlayerControlViewController() override;

    PlayerControlViewModel *viewModel() const { return m_viewModel; }
    void setViewModel(PlayerControlViewModel *viewModel);
    qreal transportBarWidth() const { return m_transportBarWidth; }
    void setTransportBarWidth(qreal width);

    // Binds the overlay to the control; once, with the view model in place (QML: when the overlay is
    // complete).
    void viewDidLoad();

    // One event of the touch-surface pan while it begins or moves: `translation` is the horizontal
    // distance since the pan began, in the window's coordinates.
    Q_INVOKABLE void scrub(qreal translation);

    QString positionText() const { return m_positionText; }
    QString remainingText() const { return m_remainingText; }
    qreal positionOffset() const { return m_transportBarWidth * qreal(m_position); }
    bool scrubbingGestureEnabled() const { return m_scrubbingGestureEnabled; }
    bool bufferingAnimating() const { return m_bufferingAnimating; }
    bool playbackControlViewHidden() const { return m_playbackControlViewHidden; }
    bool scrubbingViewHidden() const { return m_scrubbingViewHidden; }
    qreal scrubbingOffset() const;
    QString scrubbingText() const { return m_scrubbingText; }

    void classBegin() override {}
    void componentComplete() override { viewDidLoad(); }

Q_SIGNALS:
    void viewModelChanged();
    void transportBarWidthChanged();
    void positionTextChanged();
    void remainingTextChanged();
    void positionOffsetChanged();
    void scrubbingGestureEnabledChanged();
    void bufferingAnimatingChanged();
    void playbackControlViewHiddenChanged();
    void scrubbingViewHiddenChanged();
    void scrubbingOffsetChanged();
    void scrubbingTextChanged();
    // Playback stopped: close the player. Sent on a later turn of the event loop, so the receiver
    // may destroy the overlay.
    void dismissRequested();

private:
    void bind(PlayerControlProviding &control);
    void setPlaybackControlViewHidden(bool hidden);
    void setScrubbingViewHidden(bool hidden);
    void setScrubbingGestureEnabled(bool enabled);
    void setBufferingAnimating(bool animating);
    void setPosition(float position);
    void setScrubTarget(float target);
    void setText(QString &text, const QString &value, void (PlayerControlViewController::*changed)());

    platform::Scheduler &m_scheduler;
    QPointer<PlayerControlViewModel> m_viewModel;
    platform::CancellableSet m_cancelables;
    bool m_loaded = false;
    // The state the control has when the overlay binds is where the player starts (stopped before
    // playback begins): it closes nothing.
    bool m_binding = false;
    // The scrubbing marker follows targets only once the media has been seekable.
    bool m_hasBeenSeekable = false;

    qreal m_transportBarWidth = 0;
    QString m_positionText;
    QString m_remainingText;
    float m_position = 0;
    bool m_scrubbingGestureEnabled = false;
    bool m_bufferingAnimating = false;
    bool m_playbackControlViewHidden = false;
    bool m_scrubbingViewHidden = true;
    float m_scrubTarget = 0;
    QString m_scrubbingText;
};

} // namespace tavio
