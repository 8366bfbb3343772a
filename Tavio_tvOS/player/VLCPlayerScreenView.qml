import QtQuick
import Tavio

// The full-screen player of one stream: libVLC's picture under the transport overlay and the
// remote commands. It asks to be closed (dismissRequested) when playback stops; the view model
// reports where it stopped.
FocusScope {
    id: root

    required property VLCPlayerScreenViewModel viewModel

    signal dismissRequested()

    PlayerControlScreenView {
        anchors.fill: parent
        focus: true
        viewModel: PlayerControlScreenViewModel {
            control: root.viewModel.control
        }
        playerView: Component {
            VLCPlayerView {
                control: root.viewModel.control
            }
        }
        onDismissRequested: root.dismissRequested()
    }
}
