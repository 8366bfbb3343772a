/*
 * Turns the remote's presses into player inputs and keeps the forward and backward step indicators
 * and the paused flag for QML. Each move press raises its own direction's level by one step,
 * clears the other direction's level, and sends the new level to the control. Once a control is
 * set, its scrubbing and state publishers clear the indicators and mirror the player state.
 */
#include "Tavio_tvOS/player/PlayerControlButtonsView.h"

#include "Tavio_tvOS/player/PlayerLogging.h"

#include <QPointer>

namespace tavio {

PlayerControlsViewViewModel::PlayerControlsViewViewModel(QObject *control, QObject *parent) : QObject(parent) {
    setControl(control);
}

void PlayerControlsViewViewModel::setControl(QObject *control) {
    // setOnce returns false for the same object or while one is held, so those calls add no second
    // set of subscriptions.
    if (!m_control.setOnce(control))
        return;
    bind();
    Q_EMIT controlChanged();
}

MoveLevel PlayerControlsViewViewModel::nextLevel(std::optional<MoveLevel> level) {
    if (!level)
        return MoveLevel::one;
    // Levels climb one step per press and then stay put. None gives one, three gives four, and
    // five gives five again.
    switch (*level) {
    case MoveLevel::one:
        return MoveLevel::two;
    case MoveLevel::two:
        return MoveLevel::three;
    case MoveLevel::three:
        return MoveLevel::four;
    case MoveLevel::four:
    case MoveLevel::five:
        return MoveLevel::five;
    }
    // Reached only by a value outside the enum.
    return MoveLevel::five;
}

QString PlayerControlsViewViewModel::label(std::optional<MoveLevel> level) {
    if (!level)
        return {};
    // No level gives an empty string, which hides that indicator.
    return QString::number(minutes(*level)) + QStringLiteral(" min");
}

void PlayerControlsViewViewModel::bind() {
    // The sinks hold a QPointer, so a value arriving after this view model is destroyed does
    // nothing.
    QPointer<PlayerControlsViewViewModel> weak(this);
    PlayerControlProviding *control = m_control.get();
    // The pending target was applied (or there is none): no step indicator.
    control->isScrubbingPublisher()
        .sink([weak](bool scrubbing) {
            // Only the end of scrubbing (false) clears both indicators; a true leaves them
            // showing.
            if (!weak || scrubbing)
                return;
            weak->setMoveForwardLevel(std::nullopt);
            weak->setMoveBackwardLevel(std::nullopt);
        })
        .store(m_cancelables);
    control->statePublisher()
        .sink([weak](PlayerState state) {
            // A repeated state emits nothing.
            if (!weak || state == weak->m_state)
                return;
            weak->m_state = state;
            Q_EMIT weak->stateChanged();
        })
        .store(m_cancelables);
}

void PlayerControlsViewViewModel::moveForward() {
    // Clearing the other direction first means a later press backward starts again at the first
    // step.
    setMoveBackwardLevel(std::nullopt);
    // With forward at two, this press sets three and sends moveForward(three).
    const MoveLevel level = nextLevel(m_moveForwardLevel);
    setMoveForwardLevel(level);
    m_control.handleInput(PlayerInput::moveForward(level));
}

void PlayerControlsViewViewModel::moveBackward() {
    setMoveForwardLevel(std::nullopt);
    const MoveLevel level = nextLevel(m_moveBackwardLevel);
    setMoveBackwardLevel(level);
    m_control.handleInput(PlayerInput::moveBackward(level));
}

void PlayerControlsViewViewModel::moveUp() {
    // Up and down only log; they send nothing to the control.
    qCInfo(lcPlayer).noquote() << "up";
}

void PlayerControlsViewViewModel::moveDown() {
    qCInfo(lcPlayer).noquote() << "down";
}

void PlayerControlsViewViewModel::exitCommand() {
    m_control.handleInput(PlayerInput::stop());
}

void PlayerControlsViewViewModel::playPauseCommand() {
    m_control.handleInput(PlayerInput::togglePlayPause());
}

void PlayerControlsViewViewModel::setMoveForwardLevel(std::optional<MoveLevel> level) {
    if (level == m_moveForwardLevel)
        return;
    m_moveForwardLevel = level;
    Q_EMIT moveForwardLevelChanged();
}

void PlayerControlsViewViewModel::setMoveBackwardLevel(std::optional<MoveLevel> level) {
    if (level == m_moveBackwardLevel)
        return;
    m_moveBackwardLevel = level;
    Q_EMIT moveBackwardLevelChanged();
}

} // namespace tavio
