import QtQuick
import QtQuick.Controls
import Tavio

// Shown instead of the app when another running instance owns the viewer's data: why this start
// ends, over a dark screen, with one button; Select or Menu closes it and the start ends.
ApplicationWindow {
    id: window

    required property string message

    width: 1920
    height: 1080
    visible: true
    title: "Tavio"
    color: "black"

    AlertDialog {
        id: alert
        objectName: "alreadyRunningAlert"
        title: "Tavio is already running"
        message: window.message
        buttonTitles: [Texts.localized("button_ok")]
        onTriggered: Qt.quit()
    }

    Component.onCompleted: alert.show()
}
