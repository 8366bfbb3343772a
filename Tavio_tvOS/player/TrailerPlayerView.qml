import QtQuick
import QtMultimedia
import Tavio

// One trailer, full screen, on QtMultimedia's player: it plays when the page appears and pauses
// when the page goes away. Play/Pause (or Select) toggles, left and right skip 10 s; Menu is left to
// whoever presented the page.
FocusScope {
    id: root

    required property TrailerPlayerViewModel viewModel

    readonly property QtObject player: viewModel ? viewModel.control.player : null

    function appear() {
        if (player)
            player.play()
    }
    function disappear() {
        if (player)
            player.pause()
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    VideoOutput {
        id: output
        objectName: "trailerVideoOutput"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }
    Item {
        id: playerView
        anchors.fill: parent
        focus: true

        Keys.onPressed: (event) => {
            switch (Remote.intent(event.key)) {
            case Remote.PlayPause:
            case Remote.Select:
                if (root.player.playbackState === MediaPlayer.PlayingState)
                    root.player.pause()
                else
                    root.player.play()
                break
            case Remote.Left:
                root.player.position = Math.max(0, root.player.position - 10000)
                break
            case Remote.Right:
                root.player.position = Math.min(root.player.duration, root.player.position + 10000)
                break
            case Remote.Menu:
                event.accepted = false
                return
            }
            event.accepted = true
        }
    }

    onVisibleChanged: visible ? appear() : disappear()
    Component.onCompleted: {
        player.videoOutput = output
        if (visible)
            appear()
    }
    Component.onDestruction: disappear()
}
