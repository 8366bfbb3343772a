import QtQuick
import Tavio

// A bordered button of a settings screen, 50 high unless told: white fill and a slight lift while it
// has the focus; Select presses it.
//   SettingsButton { text: Texts.localized("button_startSpeed"); onPressed: ... }
Rectangle {
    id: button

    property string text
    // A button as wide as the fields above it stays in line with them: its white fill alone shows
    // the focus.
    property bool lifts: true
    signal pressed()

    implicitWidth: label.implicitWidth + 64
    height: 50
    radius: 12
    activeFocusOnTab: true
    color: activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.14)
    border.color: activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.35)
    border.width: 2
    scale: activeFocus && lifts ? 1.06 : 1.0
    Behavior on scale { NumberAnimation { duration: 120 } }

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 24)
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: button.text
        textFormat: Text.PlainText
        color: button.activeFocus ? "#1c1c1e" : "white"
        font.pixelSize: 29
    }

    Keys.onPressed: (event) => {
        if (Remote.intent(event.key) === Remote.Select) {
            event.accepted = true
            button.pressed()
        }
    }
    TapHandler { onTapped: { button.forceActiveFocus(); button.pressed() } }
}
