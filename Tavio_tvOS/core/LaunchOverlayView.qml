import QtQuick
import Tavio

// The launch picture over everything for its first 4 s on screen, then it fades out and the overlay
// stays empty; the picture is freed once it has faded. When it appears on screen, the launch sound
// plays (the sound player logs a missing file or audio device; the overlay goes on without sound).
Item {
    id: launch

    property bool isVisible: true
    // The launch sound's player; none leaves the overlay silent.
    property LaunchSound audioPlayer: null
    // How long the picture stays; 4 s. None: no picture, no fade.
    property int duration: 4000
    // Whether the picture hides everything under it, which then needs no drawing.
    readonly property bool covers: isVisible && opacity === 1 && picture.status === Loader.Ready
                                   && picture.item.status === LaunchPicture.Ready

    visible: opacity > 0
    opacity: isVisible ? 1 : 0
    Behavior on opacity {
        enabled: launch.duration > 0
        NumberAnimation { duration: 350; easing.type: Easing.InOutQuad }
    }

    Loader {
        id: picture
        anchors.fill: parent
        active: launch.visible
        sourceComponent: LaunchPicture {
            objectName: "launchImage"
            source: Theme.image("launchImage")
        }
    }

    // Counted from the first frame on screen, not from the overlay's creation: a slow start (a busy
    // machine, a window shown late) would otherwise eat into the picture's time.
    Timer {
        id: shownFor
        interval: launch.duration
        onTriggered: launch.isVisible = false
    }
    Connections {
        id: firstFrameShown
        target: launch.Window.window
        function onFrameSwapped() {
            firstFrameShown.enabled = false
            shownFor.start()
        }
    }

    // The sound starts with the first frame, not before it: finding an audio device takes a while.
    Connections {
        id: firstFrame
        target: launch.Window.window
        function onAfterAnimating() {
            firstFrame.enabled = false
            if (launch.audioPlayer)
                Qt.callLater(() => launch.audioPlayer.play())
        }
    }
}
