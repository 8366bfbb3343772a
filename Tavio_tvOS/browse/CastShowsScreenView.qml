import QtQuick
import Tavio

// The wall of one cast member's titles, titled with the member's name.
FocusScope {
    id: screen

    required property CastShowsViewModel viewModel

    width: 1920
    height: 980
    focus: true

    ShowWallScreen {
        anchors.fill: parent
        focus: true
        viewModel: screen.viewModel
    }
}
