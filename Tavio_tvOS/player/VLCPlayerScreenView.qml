import QtQuick
import Tavio

// The full-screen player page: the picture on black. The transport controls and the remote
// commands go on top of it.
Rectangle {
    id: root

    required property VLCPlayerScreenViewModel viewModel

    color: "black"

    VLCPlayerView {
        anchors.fill: parent
        control: root.viewModel.control
    }
}
