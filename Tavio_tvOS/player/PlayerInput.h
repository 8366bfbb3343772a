#pragma once

#include <QMetaType>
#include <QString>

namespace tavio {

// What the screens see of playback.
enum class PlayerState { opening, playing, paused, buffering, stopped, ended };

// The case name, as the overlay logs it.
QString toString(PlayerState state);

// The seeking steps of the remote's left and right presses.
enum class MoveLevel { one, two, three, four, five };

double stepMilliseconds(MoveLevel level);
// The whole minutes shown for a step.
int minutes(MoveLevel level);

// One input for the playback control.
class PlayerInput {
public:
    enum class Kind { setPosition, scrub, moveForward, moveBackward, jumpForward, togglePlayPause, play, pause, stop };

    // Jump the player to a fraction of the media (0 = start, 1 = end) at once.
    static PlayerInput setPosition(float fraction) { return PlayerInput(Kind::setPosition, fraction); }
    // Move the pending scrub target by a change of the fraction.
    static PlayerInput scrub(float delta) { return PlayerInput(Kind::scrub, delta); }
    static PlayerInput moveForward(MoveLevel level) { return PlayerInput(Kind::moveForward, 0, level); }
    static PlayerInput moveBackward(MoveLevel level) { return PlayerInput(Kind::moveBackward, 0, level); }
    // Let the player jump forward by whole seconds of the given milliseconds.
    static PlayerInput jumpForward(double milliseconds) {
        PlayerInput input(Kind::jumpForward);
        input.m_milliseconds = milliseconds;
        return input;
    }
    static PlayerInput togglePlayPause() { return PlayerInput(Kind::togglePlayPause); }
    static PlayerInput play() { return PlayerInput(Kind::play); }
    static PlayerInput pause() { return PlayerInput(Kind::pause); }
    static PlayerInput stop() { return PlayerInput(Kind::stop); }

    PlayerInput() = default;
    Kind kind() const { return m_kind; }
    float fraction() const { return m_fraction; }          // setPosition, scrub
    MoveLevel level() const { return m_level; }            // moveForward, moveBackward
    double milliseconds() const { return m_milliseconds; } // jumpForward

private:
    explicit PlayerInput(Kind kind, float fraction = 0, MoveLevel level = MoveLevel::one)
        : m_kind(kind), m_fraction(fraction), m_level(level) {}

    Kind m_kind = Kind::play;
    float m_fraction = 0;
    MoveLevel m_level = MoveLevel::one;
    double m_milliseconds = 0;
};

} // namespace tavio

Q_DECLARE_METATYPE(tavio::PlayerState)
Q_DECLARE_METATYPE(tavio::MoveLevel)
Q_DECLARE_METATYPE(tavio::PlayerInput)
