import QtQuick
import QtQuick.Window
import Tavio

// The player screen around any picture: the picture on black, the remote commands and the
// transport overlay on top. Playback starts when the screen appears.
FocusScope {
    id: root

    required property PlayerControlScreenViewModel viewModel
    // Makes the picture, which fills the screen.
    required property Component playerView

    signal dismissRequested()

    // On screen: visible in a window that is shown. Playback starts when the screen first appears;
    // the window coming back from being minimised, or the screen shown again, is no new appearance
    // and must not resume a paused playback.
    readonly property bool appeared: visible && Window.window !== null && Window.window.visible
    property bool shown: false

    function showIfAppeared() {
        if (!appeared || shown)
            return
        shown = true
        viewModel.appear()
    }

    onAppearedChanged: showIfAppeared()
    Component.onCompleted: showIfAppeared()

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    Loader {
        anchors.fill: parent
        sourceComponent: root.playerView
    }
    PlayerControlsView {
        anchors.fill: parent
        focus: true
        viewModel: PlayerControlsViewViewModel {
            control: root.viewModel.control
        }
        onDismissRequested: root.dismissRequested()
    }
}
