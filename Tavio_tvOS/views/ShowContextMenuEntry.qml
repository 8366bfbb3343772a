import QtQuick
import Tavio

// One entry of the card's watched menu: white when focused, red text for a destructive one, dimmed
// when disabled (focus skips it).
//   ShowContextMenuEntry { text: "Cancel"; onPicked: ...; onBack: ... }
Rectangle {
    id: root

    property string text
    property bool destructive: false
    property bool bold: false
    signal picked()
    signal back()

    width: 620
    height: 76
    radius: 14
    color: activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.08)
    scale: activeFocus ? 1.04 : 1.0
    activeFocusOnTab: enabled

    Text {
        anchors.centerIn: parent
        text: root.text
        textFormat: Text.PlainText
        font.pixelSize: 31
        font.weight: root.bold ? Font.DemiBold : Font.Normal
        color: !root.enabled ? Qt.rgba(1, 1, 1, 0.3)
             : root.destructive ? "#ff453a"
             : root.activeFocus ? "#1c1c1e" : "white"
    }

    Keys.onPressed: (event) => {
        const intent = Remote.intent(event.key)
        if (intent === Remote.Select) {
            event.accepted = true
            root.picked()
        } else if (intent === Remote.Menu) {
            event.accepted = true
            root.back()
        }
    }
}
