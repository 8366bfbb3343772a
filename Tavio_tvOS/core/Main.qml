import QtQuick
import QtQuick.Controls
import Tavio

// The one window: a 1920×1080 scene, scaled to fit the window (full screen on a TV), dark.
ApplicationWindow {
    id: window

    required property RootScreenViewModel rootModel

    width: 1920
    height: 1080
    visible: true
    title: "Tavio"
    color: "black"

    RootScreenView {
        id: root
        model: window.rootModel
        anchors.centerIn: parent
        scale: Math.min(window.width / 1920, window.height / 1080)
        focus: true
    }
}
