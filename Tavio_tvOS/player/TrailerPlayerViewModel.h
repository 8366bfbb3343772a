#pragma once

#include "Tavio_tvOS/player/AVPlayerControl.h"
#include "Tavio_tvOS/player/PlaybackMemory.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// The view model of the trailer page (TrailerPlayerView.qml): a new player for one playable trailer
// URL. The page plays it when it appears and pauses it when it goes away; the player goes with
// this object.
class TrailerPlayerViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the trailer route from a playable URL")
    Q_PROPERTY(tavio::AVPlayerControl *control READ control CONSTANT)

public:
    explicit TrailerPlayerViewModel(const QUrl &url, QObject *parent = nullptr) : QObject(parent), m_control(url) {
        PlaybackMemory::playerMade();
    }
    // The player and its pipeline go with it: what they freed goes back to the system.
    ~TrailerPlayerViewModel() override { PlaybackMemory::releaseSoon(); }

    AVPlayerControl *control() { return &m_control; }

private:
    AVPlayerControl m_control;
};

} // namespace tavio
