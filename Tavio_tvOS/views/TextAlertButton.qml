import QtQuick
import Tavio

// A button of the text-input alert: white when focused. Select or a click picks it.
//   TextAlertButton { text: "OK"; onPicked: ...; onBack: ...; onUp: ... }
Rectangle {
    id: root

    property string text
    property bool bold: false
    signal picked()
    signal back()
    signal up()

    width: 360
    height: 76
    radius: 14
    color: activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.12)
    scale: activeFocus ? 1.05 : 1.0

    Text {
        anchors.centerIn: parent
        text: root.text
        textFormat: Text.PlainText
        font.pixelSize: 31
        font.weight: root.bold ? Font.DemiBold : Font.Normal
        color: root.activeFocus ? "#1c1c1e" : "white"
    }

    TapHandler { onTapped: root.picked() }

    Keys.onPressed: (event) => {
        const intent = Remote.intent(event.key)
        if (intent === Remote.Select) {
            event.accepted = true
            root.picked()
        } else if (intent === Remote.Menu) {
            event.accepted = true
            root.back()
        } else if (intent === Remote.Up) {
            event.accepted = true
            root.up()
        }
    }
}
