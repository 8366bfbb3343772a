import QtQuick
import QtQuick.Window
import QtMultimedia
import Tavio

// The picture of one playback, drawn inside the scene so the transport controls can lie over it.
// As a VideoOutput joins a window, Qt Multimedia sets up its own sink for the window's graphics (a
// GL display and context, tens of ms on the GUI thread), which our pictures from libVLC never use.
// So the VideoOutput is made on the turn of the event loop after the screen shows, once the screen
// has asked to play: that setup then runs while libVLC opens the media, or, for a screen shown
// unseen while its stream's link is asked for, before the link comes. It is made too as playback
// starts in a screen that never shows.
Item {
    id: root

    required property VLCMediaPlayerControl control

    readonly property bool inShownWindow: visible && Window.window !== null && Window.window.visible

    function makePicture() {
        picture.active = true
    }
    onInShownWindowChanged: if (inShownWindow) Qt.callLater(makePicture)
    Component.onCompleted: if (inShownWindow) Qt.callLater(makePicture)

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
        function onStateChanged() { root.makePicture() }
    }
}
