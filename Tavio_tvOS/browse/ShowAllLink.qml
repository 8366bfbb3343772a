import QtQuick
import Tavio

// The "Show all" link of a home row: blue text that lights up while it has the focus; Select opens.
FocusScope {
    id: link

    signal triggered()

    width: label.implicitWidth + 80
    height: label.implicitHeight + 30
    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "white"
        visible: link.activeFocus
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: "Show all"
        textFormat: Text.PlainText
        color: link.activeFocus ? "#0a3d91" : "#3d8bff"
        font.pixelSize: 28
        font.weight: link.activeFocus ? Font.DemiBold : Font.Normal
    }
    scale: activeFocus ? 1.08 : 1
    Behavior on scale { NumberAnimation { duration: 120 } }

    Keys.onPressed: (event) => {
        if (Remote.intent(event.key) === Remote.Select) {
            event.accepted = true
            link.triggered()
        }
    }
}
