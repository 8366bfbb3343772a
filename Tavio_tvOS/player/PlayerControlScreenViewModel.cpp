/*
 * Holds the screen's playback control, taken once through setOnce, and sends play when the screen
 * appears. With no control yet, that play goes nowhere.
 */
#include "Tavio_tvOS/player/PlayerControlScreenViewModel.h"

#include "Tavio_tvOS/player/PlayerLogging.h"

namespace tavio {

PlayerControlScreenViewModel::PlayerControlScreenViewModel(QObject *control, QObject *parent) : QObject(parent) {
    setControl(control);
}

PlayerControlScreenViewModel::~PlayerControlScreenViewModel() {
    qCInfo(lcPlayer).noquote() << "[DEINIT] Player control";
}

void PlayerControlScreenViewModel::setControl(QObject *control) {
    if (m_control.setOnce(control))
        Q_EMIT controlChanged();
}

void PlayerControlScreenViewModel::appear() {
    m_control.handleInput(PlayerInput::play());
}

} // namespace tavio
