import QtQuick
import QtMultimedia
import Tavio

// The picture of one playback, drawn inside the scene so the transport controls can lie over it.
Item {
    id: root

    required property VLCMediaPlayerControl control

    VideoOutput {
        id: output
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }

    Component.onCompleted: root.control.player.drawable = output.videoSink
}
