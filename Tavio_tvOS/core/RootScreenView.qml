import QtQuick
import Tavio

// The window's content, from back to front: the routed screen (the login screen, or the tab bar
// once logged in, swapped with a fade when `isLoggedIn` changes), the activity overlay, the launch
// overlay, and the alerts raised from C++ (the update notice). Dark.
FocusScope {
    id: root

    required property RootScreenViewModel model

    width: 1920
    height: 1080
    focus: true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    RouteView {
        id: content
        objectName: "routedContent"
        anchors.fill: parent
        screen: root.model.content
        focus: true
        onLoaded: fadeIn.restart()
        NumberAnimation { id: fadeIn; target: content; property: "opacity"; from: 0; to: 1; duration: 300 }
    }

    ActivityOverlayView {
        objectName: "activityOverlay"
        anchors.fill: parent
        loading: root.model.appState.activityOverlayLoading
        text: root.model.appState.activityOverlayText
    }

    LaunchOverlayView {
        id: launchOverlay
        objectName: "launchOverlay"
        anchors.fill: parent
        audioPlayer: root.model.launchSound
    }

    // Made when C++ first presents an alert, not at start-up.
    Loader {
        id: notice
        active: false
        sourceComponent: AlertDialog {
            objectName: "alertFromCpp"
            onTriggered: (index) => root.model.alerts.trigger(index)
        }
    }
    Connections {
        target: root.model.alerts
        function onPresented(title, message, buttonTitles) {
            notice.active = true
            notice.item.title = title
            notice.item.message = message
            notice.item.buttonTitles = buttonTitles
            notice.item.show()
        }
    }
}
