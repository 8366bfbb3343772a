import QtQuick
import Tavio

// The window's content, from back to front: the routed screen (the login screen, or the tab bar
// once logged in, swapped with a fade when `isLoggedIn` changes), the activity overlay, the launch
// overlay, and the alerts raised from C++ (the update notice). Dark. While the launch picture is up,
// what lies under it takes no key (it still loads and keeps its focus), and while the picture covers
// the screen it is not drawn.
FocusScope {
    id: root

    required property RootScreenViewModel model

    width: 1920
    height: 1080
    focus: true

    Item {
        id: underLaunch
        anchors.fill: parent
        opacity: launchOverlay.covers ? 0 : 1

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
            // A swap fades in; the first screen is simply there (under the launch picture).
            property bool loadedBefore: false
            onLoaded: {
                if (loadedBefore)
                    fadeIn.restart()
                loadedBefore = true
            }
            NumberAnimation { id: fadeIn; target: content; property: "opacity"; from: 0; to: 1; duration: 300 }
        }

        ActivityOverlayView {
            objectName: "activityOverlay"
            anchors.fill: parent
            loading: root.model.appState.activityOverlayLoading
            text: root.model.appState.activityOverlayText
        }
    }

    LaunchOverlayView {
        id: launchOverlay
        objectName: "launchOverlay"
        anchors.fill: parent
        audioPlayer: root.model.launchSound
    }
    // A key pressed during the launch picture would act on a screen the viewer cannot see yet.
    KeyShield {
        target: underLaunch
        active: launchOverlay.isVisible
    }

    // Made when C++ first presents an alert, not at start-up. Such an alert comes up on its own, maybe
    // while the viewer presses a key meant for the screen: its keys act only once it has been seen.
    Loader {
        id: notice
        active: false
        sourceComponent: AlertDialog {
            objectName: "alertFromCpp"
            comesOnItsOwn: true
            onTriggered: (index) => root.model.alerts.trigger(index)
        }
    }
    // An alert waits while the viewer types in a text field, which would lose the keys to it, and
    // comes up once the field has lost the focus (or gone with its screen). A notice of the app's own
    // (the update notice) never shows over the login form or the launch picture: it comes up when the
    // main screen first appears, before the viewer acts on it; once the viewer is browsing, only when
    // the focus has rested.
    property var heldAlert: null
    readonly property bool viewerTyping: root.Window.activeFocusItem instanceof TextInput
    onViewerTypingChanged: if (!viewerTyping) Qt.callLater(root.showHeldAlert)
    readonly property bool mainScreenShows: root.model.appState.isLoggedIn && !launchOverlay.visible
                                            && content.status === Loader.Ready && !!root.model.content
                                            && root.model.content.routeName === "tabBar"
    // A key was pressed since the main screen appeared. A press also puts off a notice waiting for
    // the focus to rest: one that came up mid-press would take the release from a card's Select.
    property bool viewerActed: false
    onMainScreenShowsChanged: {
        root.viewerActed = false
        if (root.mainScreenShows)
            root.showHeldAlert()
    }
    Connections {
        target: Remote
        function onPressed(key) {
            if (root.mainScreenShows)
                root.viewerActed = true
            root.restAgain()
        }
    }
    Timer {
        id: focusRest
        objectName: "noticeFocusRest"
        interval: 1000
        onTriggered: root.showHeldAlert()
    }
    function restAgain() {
        if (root.heldAlert && root.heldAlert.onSettledMainScreen)
            focusRest.restart()
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { root.restAgain() }
    }
    function showHeldAlert() {
        const alert = root.heldAlert
        if (!alert || root.viewerTyping)
            return
        if (alert.onSettledMainScreen && (!root.mainScreenShows || (root.viewerActed && focusRest.running)))
            return
        root.heldAlert = null
        notice.active = true
        notice.item.title = alert.title
        notice.item.message = alert.message
        notice.item.buttonTitles = alert.buttonTitles
        notice.item.show()
    }
    Connections {
        target: root.model.alerts
        function onPresented(title, message, buttonTitles, onSettledMainScreen) {
            root.heldAlert = {title: title, message: message, buttonTitles: buttonTitles,
                              onSettledMainScreen: onSettledMainScreen}
            if (onSettledMainScreen)
                focusRest.restart()
            root.showHeldAlert()
        }
    }
}
