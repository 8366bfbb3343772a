#include "Tavio_tvOS/player/AVPlayerControl.h"

#include <QCoreApplication>

namespace tavio {

AVPlayerControl::AVPlayerControl(const QUrl &url, QObject *parent) : QObject(parent), m_url(url) {
    m_player.setAudioOutput(&m_audioOutput);
    m_player.setSource(m_url);
    // A quit during a trailer: the page and the player go as the app winds down, in no set order.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AVPlayerControl::halt);
}

AVPlayerControl::~AVPlayerControl() {
    halt();
}

void AVPlayerControl::halt() {
    m_player.stop();
    if (!m_player.source().isEmpty())
        m_player.setSource(QUrl());
}

} // namespace tavio
