#pragma once

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// The platform player of one trailer: QtMultimedia's media player (GStreamer) with its sound
// output, its source the trailer URL. Nothing plays until the page asks.
class AVPlayerControl final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the trailer page's view model")
    Q_PROPERTY(QUrl url READ url CONSTANT)
    Q_PROPERTY(QMediaPlayer *player READ player CONSTANT)

public:
    explicit AVPlayerControl(const QUrl &url, QObject *parent = nullptr);

    QUrl url() const { return m_url; }
    QMediaPlayer *player() { return &m_player; }

private:
    QUrl m_url;
    QAudioOutput m_audioOutput;
    QMediaPlayer m_player;
};

} // namespace tavio
