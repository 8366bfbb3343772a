import QtQuick
import Tavio

// The launch picture over everything for the first 4 s of the root screen, then it fades out and
// the overlay stays empty. When it appears, the launch sound plays (the sound player logs a missing
// file or audio device; the overlay goes on without sound).
Item {
    id: launch

    property bool isVisible: true
    // The launch sound's player; none leaves the overlay silent.
    property LaunchSound audioPlayer: null
    // How long the picture stays; 4 s.
    property int duration: 4000

    visible: opacity > 0
    opacity: isVisible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }

    Image {
        objectName: "launchImage"
        anchors.fill: parent
        source: Theme.image("launchImage")
        sourceSize: Qt.size(launch.width, launch.height)
        fillMode: Image.PreserveAspectCrop
        asynchronous: false
    }

    Timer {
        interval: launch.duration
        running: true
        onTriggered: launch.isVisible = false
    }

    Component.onCompleted: if (audioPlayer) audioPlayer.play()
}
