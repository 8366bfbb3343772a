#pragma once

#include "Tavio_tvOS/player/PlayerControlReference.h"
#include "platform/Publisher.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavio {

// The remote's commands on the player and the step indicators. Left and right are seeking steps
// that grow with each press in one direction (1, 5, 10, 20, 30 minutes, then 30 again); a press
// the other way starts that way at the first step. Both indicators clear when the pending target
// has been applied.
class PlayerControlsViewViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set once, by the view that builds this view model.
    Q_PROPERTY(QObject *control READ controlObject WRITE setControl NOTIFY controlChanged)
    // The indicator texts ("5 min"); empty while no step of that direction is shown.
    Q_PROPERTY(QString moveForwardLabel READ moveForwardLabel NOTIFY moveForwardLevelChanged)
    Q_PROPERTY(QString moveBackwardLabel READ moveBackwardLabel NOTIFY moveBackwardLevelChanged)
    Q_PROPERTY(bool paused READ isPaused NOTIFY stateChanged)

public:
    // `control` implements PlayerControlProviding; QML sets it after construction.
    explicit PlayerControlsViewViewModel(QObject *control = nullptr, QObject *parent = nullptr);

    static MoveLevel nextLevel(std::optional<MoveLevel> level);

    QObject *controlObject() const { return m_control.object(); }
    void setControl(QObject *control);

    std::optional<MoveLevel> moveForwardLevel() const { return m_moveForwardLevel; }
    std::optional<MoveLevel> moveBackwardLevel() const { return m_moveBackwardLevel; }
    PlayerState state() const { return m_state; }
    QString moveForwardLabel() const { return label(m_moveForwardLevel); }
    QString moveBackwardLabel() const { return label(m_moveBackwardLevel); }
    bool isPaused() const { return m_state == PlayerState::paused; }

    // The remote's move command.
    Q_INVOKABLE void moveForward();
    Q_INVOKABLE void moveBackward();
    Q_INVOKABLE void moveUp();
    Q_INVOKABLE void moveDown();
    // Menu: stop playback (which closes the player).
    Q_INVOKABLE void exitCommand();
    Q_INVOKABLE void playPauseCommand();

Q_SIGNALS:
    void controlChanged();
    void moveForwardLevelChanged();
    void moveBackwardLevelChanged();
    void stateChanged();

private:
    void bind();
    static QString label(std::optional<MoveLevel> level);
    void setMoveForwardLevel(std::optional<MoveLevel> level);
    void setMoveBackwardLevel(std::optional<MoveLevel> level);

    std::optional<MoveLevel> m_moveForwardLevel;
    std::optional<MoveLevel> m_moveBackwardLevel;
    PlayerState m_state = PlayerState::opening;
    PlayerControlReference m_control;
    platform::CancellableSet m_cancelables;
};

} // namespace tavio
