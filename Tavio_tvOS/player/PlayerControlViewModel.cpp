/*
 * Holds the playback control the transport overlay drives, kept in a PlayerControlReference that
 * takes its object once; the constructor goes through the same setter as QML does.
 */
#include "Tavio_tvOS/player/PlayerControlViewModel.h"

#include "Tavio_tvOS/player/PlayerLogging.h"

namespace tavio {

PlayerControlViewModel::PlayerControlViewModel(QObject *playerControl, QObject *parent) : QObject(parent) {
    setPlayerControl(playerControl);
}

PlayerControlViewModel::~PlayerControlViewModel() {
    qCInfo(lcPlayer).noquote() << "[Player] Deinit";
}

void PlayerControlViewModel::setPlayerControl(QObject *playerControl) {
    // playerControlChanged is emitted only when setOnce reports that it took the object, so a
    // rejected later set stays silent.
    if (m_playerControl.setOnce(playerControl))
        Q_EMIT playerControlChanged();
}

} // namespace tavio
