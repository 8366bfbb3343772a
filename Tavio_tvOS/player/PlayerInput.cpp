/*
 * Maps playback states to the names the overlay logs, and seek levels to whole minutes and to the
 * milliseconds a step moves.
 */
#include "Tavio_tvOS/player/PlayerInput.h"

namespace tavio {

QString toString(PlayerState state) {
    switch (state) {
    case PlayerState::opening:
        return QStringLiteral("opening");
    case PlayerState::playing:
        return QStringLiteral("playing");
    case PlayerState::paused:
        return QStringLiteral("paused");
    case PlayerState::buffering:
        return QStringLiteral("buffering");
    case PlayerState::stopped:
        return QStringLiteral("stopped");
    case PlayerState::ended:
        return QStringLiteral("ended");
    }
    // Reached only for a value outside the enum's cases, which logs as an empty name.
    return {};
}

// Example: MoveLevel::three is 10 minutes, so 10 × 60000 = 600000 ms.
double stepMilliseconds(MoveLevel level) {
    return minutes(level) * 60000.0;
}

int minutes(MoveLevel level) {
    switch (level) {
    case MoveLevel::one:
        return 1;
    case MoveLevel::two:
        return 5;
    case MoveLevel::three:
        return 10;
    case MoveLevel::four:
        return 20;
    case MoveLevel::five:
        return 30;
    }
    // An out-of-range level counts as 0 minutes, so its step is 0 ms.
    return 0;
}

} // namespace tavio
