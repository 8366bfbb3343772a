#pragma once

#include "Tavio_tvOS/player/PlayerControlProviding.h"
#include "Tavio_tvOS/player/VLCMediaPlayer.h"
#include "platform/Publisher.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavio {

// A scrub or step never targets the very end: min(x, 0.99) for x >= 0, else 0; NaN gives 0.
float clampedPosition(float x);

// The one object through which the player screens drive the player of one stream URL. It maps the
// player's states, turns the viewer's inputs into player commands, and collects seeking into a
// pending scrub target that is applied after 2.5 s without a new one. Main thread only.
class VLCMediaPlayerControl final : public QObject, public PlayerControlProviding {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player screen's view model")
    Q_PROPERTY(tavio::VLCMediaPlayer *player READ player CONSTANT)

public:
    // Plays `url` through libVLC; the scrub wait runs on the main queue. An empty `url` makes the
    // player ahead of its link, which setUrl() hands over.
    explicit VLCMediaPlayerControl(const QUrl &url, QObject *parent = nullptr);
    // The same over any player and scheduler (tests: a fake player and virtual time).
    VLCMediaPlayerControl(const QUrl &url, std::unique_ptr<VLCMediaPlayer> player, platform::Scheduler &scheduler,
                          QObject *parent = nullptr);
    ~VLCMediaPlayerControl() override;

    static constexpr platform::Milliseconds scrubDelay{2500};

    platform::Publisher<PlayerState> statePublisher() const override;
    platform::Publisher<bool> isSeekablePublisher() const override;
    platform::Publisher<float> positionPublisher() const override;
    platform::Publisher<QString> timeTextPublisher() const override;
    platform::Publisher<QString> remainingTimeTextPublisher() const override;
    double duration() const override;
    platform::Publisher<bool> isBufferingPublisher() const override;
    platform::Publisher<bool> isScrubbingPublisher() const override { return m_isScrubbingSubject.publisher(); }
    platform::Publisher<float> scrubPositionPublisher() const override { return m_scrubPositionSubject.publisher(); }
    platform::Publisher<platform::Void> wakeUpPublisher() const override { return m_wakeUpSubject.publisher(); }
    void handleInput(const PlayerInput &input) override;

    // For the player screen: the player itself (to attach the picture), its playing flag and its
    // current time in milliseconds.
    VLCMediaPlayer *player() const { return m_player.get(); }
    platform::Publisher<bool> isPlayingPublisher() const;
    platform::Publisher<double> timeMillisecondsPublisher() const;
    QUrl url() const { return m_url; }
    // The link of a control made without one; once. A play asked for meanwhile starts now.
    void setUrl(const QUrl &url);
    platform::Scheduler &scheduler() const { return m_scheduler; }

    static PlayerState playerState(VLCMediaPlayer::State state);

private:
    void bindScrubbing();
    void play();
    void scrub(float delta);
    void wakeUp() { m_wakeUpSubject.send(platform::Void{}); }

    platform::CurrentValueSubject<bool> m_isScrubbingSubject{false};
    platform::CurrentValueSubject<float> m_scrubPositionSubject{0.f};
    QUrl m_url;
    std::unique_ptr<VLCMediaPlayer> m_player;
    platform::PassthroughSubject<platform::Void> m_wakeUpSubject;
    platform::Scheduler &m_scheduler;
    platform::CancellableSet m_cancelables;
    float m_scrubPositionIncrease = 0;
    bool m_playWhenUrlComes = false;
};

} // namespace tavio
