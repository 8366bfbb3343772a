import QtQuick
import Tavio

// The player screen around any picture: the picture on black, the remote commands and the
// transport overlay on top. Playback starts when the screen appears.
FocusScope {
    id: root

    required property PlayerControlScreenViewModel viewModel
    // Makes the picture, which fills the screen.
    required property Component playerView

    signal dismissRequested()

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

    Component.onCompleted: viewModel.appear()
}
