import QtQuick
import QtMultimedia
import QtQuick.Window
import Tavio

// One trailer, full screen, on QtMultimedia's player: it plays when the page appears and pauses
// when the page goes away. Play/Pause (or Select) toggles, left and right skip 10 s; Menu is left to
// whoever presented the page. Closed for good (close()), it stops its player fully first.
FocusScope {
    id: root

    required property TrailerPlayerViewModel viewModel

    readonly property QtObject player: viewModel ? viewModel.control.player : null
    // On screen: visible in a window that is shown.
    readonly property bool appeared: visible && Window.window !== null && Window.window.visible
    property bool shown: false

    // The page goes for good, and its player after it: a full stop while the picture's sink is
    // still in the player's pipeline, so that it stops with the pipeline.
    function close() {
        if (player)
            viewModel.control.halt()
    }

    // Plays as the page appears, pauses as it goes away.
    function followAppearance() {
        if (appeared === shown || !player)
            return
        shown = appeared
        if (shown)
            player.play()
        else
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
        // The page goes away (its children go first). GStreamer rebuilds its pipeline when the output
        // goes and takes back a pause that has not settled yet: take the output off, then pause. A
        // player at a full stop keeps it: it stopped with the pipeline, taken off it would not.
        Component.onDestruction: {
            if (!root.player || root.player.source.toString() === "")
                return
            root.player.videoOutput = null
            root.player.pause()
        }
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

    onAppearedChanged: followAppearance()
    Component.onCompleted: {
        player.videoOutput = output
        followAppearance()
    }
}
