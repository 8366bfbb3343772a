#include "Tavio_tvOS/player/AVPlayerControl.h"

#include "Tavio_tvOS/player/PlayerLogging.h"

#include <QCoreApplication>

namespace tavio {

AVPlayerControl::AVPlayerControl(const QUrl &url, QObject *parent)
    : QObject(parent), m_url(url), m_screenSaver(QStringLiteral("Playing a trailer"), lcPlayer()) {
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) { m_screenSaver.setHeld(state == QMediaPlayer::PlayingState); });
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
    m_screenSaver.setHeld(false);
    if (!m_player.source().isEmpty())
        m_player.setSource(QUrl());
}

} // namespace tavio
