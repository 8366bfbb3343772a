import QtQuick
import QtMultimedia
import Tavio

// The picture of one playback, drawn inside the scene so the transport controls can lie over it.
// The VideoOutput is made on the next turn of the event loop: as it joins a window, Qt Multimedia
// sets up its own sink for the window's graphics (a GL display and context, ~100 ms on the GUI
// thread), which our pictures from libVLC never use; made later, that setup runs while libVLC
// already opens the media the screen asked to play, instead of before.
Item {
    id: root

    required property VLCMediaPlayerControl control

    Loader {
        id: picture
        anchors.fill: parent
        active: false
        sourceComponent: VideoOutput {
            fillMode: VideoOutput.PreserveAspectFit
            Component.onCompleted: root.control.player.drawable = videoSink
        }
    }

    Component.onCompleted: Qt.callLater(() => { picture.active = true })
}
