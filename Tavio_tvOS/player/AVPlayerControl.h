#pragma once

#include "platform/ScreenSaverInhibitor.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// The player of one trailer: QtMultimedia's media player (GStreamer) with its sound
// output, its source the trailer URL. Nothing plays until the page asks. Before the player or its
// page goes (the page closes, the app quits) it comes to a full stop: see halt(). The screen stays on
// while it plays.
class AVPlayerControl final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the trailer page's view model")
    Q_PROPERTY(QUrl url READ url CONSTANT)
    Q_PROPERTY(QMediaPlayer *player READ player CONSTANT)

public:
    explicit AVPlayerControl(const QUrl &url, QObject *parent = nullptr);

    ~AVPlayerControl() override;

    QUrl url() const { return m_url; }
    QMediaPlayer *player() { return &m_player; }

    // Stops the player and lets go of its source: its pipeline goes back to the NULL state, the
    // page's video sink with it, and frees what playing took. Call it while the page's video output
    // is still attached: a sink taken out of a running pipeline is left half started and leaks what
    // it holds when its output goes. Done on quit too; no way back (the trailer has to be opened anew).
    Q_INVOKABLE void halt();

private:
    QUrl m_url;
    platform::ScreenSaverInhibitor m_screenSaver; // outlives the player, which may still report a stop
    QAudioOutput m_audioOutput;
    QMediaPlayer m_player;
};

} // namespace tavio
