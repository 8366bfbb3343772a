import QtQuick
import QtMultimedia
import Tavio

// The picture of one playback, drawn inside the scene so the transport controls can lie over it.
// The VideoOutput is made once playback has been asked for (the player's first change of state): as
// it joins a window, Qt Multimedia sets up its own sink for the window's graphics (a GL display and
// context, ~100 ms on the GUI thread), which our pictures from libVLC never use. Made then, that setup
// runs while libVLC already opens the media, also for a screen built ahead of its stream's link.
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

    Connections {
        target: root.control.player
        function onStateChanged() { picture.active = true }
    }
}
