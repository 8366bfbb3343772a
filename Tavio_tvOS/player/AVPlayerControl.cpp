#include "Tavio_tvOS/player/AVPlayerControl.h"

namespace tavio {

AVPlayerControl::AVPlayerControl(const QUrl &url, QObject *parent) : QObject(parent), m_url(url) {
    m_player.setAudioOutput(&m_audioOutput);
    m_player.setSource(m_url);
}

} // namespace tavio
