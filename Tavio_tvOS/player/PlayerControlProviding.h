#pragma once

#include "Tavio_tvOS/player/PlayerInput.h"
#include "platform/Publisher.h"

#include <QString>

namespace tavio {

// What the transport overlay and the remote-command layer see of the playback control.
// Every publisher never fails.
class PlayerControlProviding {
public:
    virtual ~PlayerControlProviding() = default;

    virtual platform::Publisher<PlayerState> statePublisher() const = 0;
    virtual platform::Publisher<bool> isSeekablePublisher() const = 0;
    // Fraction of the media.
    virtual platform::Publisher<float> positionPublisher() const = 0;
    virtual platform::Publisher<QString> timeTextPublisher() const = 0;
    virtual platform::Publisher<QString> remainingTimeTextPublisher() const = 0;
    // Media length in milliseconds; 0 while the player cannot play.
    virtual double duration() const = 0;
    virtual platform::Publisher<bool> isBufferingPublisher() const = 0;
    // True while a scrub target waits to be applied.
    virtual platform::Publisher<bool> isScrubbingPublisher() const = 0;
    // The pending scrub target, a fraction of the media.
    virtual platform::Publisher<float> scrubPositionPublisher() const = 0;
    // Each value: the viewer did something, show the controls.
    virtual platform::Publisher<platform::Void> wakeUpPublisher() const = 0;

    virtual void handleInput(const PlayerInput &input) = 0;
};

} // namespace tavio
