import QtQuick
import Tavio

// The main screen once logged in: the six tabs (search, movies, TV shows, concerts, trakt while
// signed in, settings) in the tab shell the viewer chose in the settings.
FocusScope {
    id: screen

    required property TabBarScreenViewModel viewModel

    width: 1920
    height: 1080
    focus: true

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    TabBarTemplateView {
        objectName: "tabBarTemplate"
        anchors.fill: parent
        focus: true
        screenModel: screen.viewModel
    }
}
