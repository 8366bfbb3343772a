import QtQuick
import Tavio

// The wall's button that switches the card layout (fanart or poster): a round button with the
// layout symbol; white with a dark symbol while it has the focus.
FocusScope {
    id: button

    signal triggered()

    width: 80
    height: 80
    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.12)
    }
    SymbolIcon {
        anchors.centerIn: parent
        width: 36
        height: 36
        symbol: "filemenu.and.selection"
        color: button.activeFocus ? "black" : "white"
    }
    scale: activeFocus ? 1.1 : 1
    Behavior on scale { NumberAnimation { duration: 120 } }

    Keys.onPressed: (event) => {
        if (Remote.intent(event.key) === Remote.Select) {
            event.accepted = true
            button.triggered()
        }
    }
}
