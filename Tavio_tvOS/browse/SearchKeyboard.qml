import QtQuick
import Tavio

// A one-line keyboard for the remote: letters, digits, space and delete in a row that scrolls with
// the focus. Select types the focused key.
FocusScope {
    id: keyboard

    signal typed(string character)
    signal deleted()

    readonly property var keys: "abcdefghijklmnopqrstuvwxyz0123456789".split("").concat(["space", "delete"])

    height: 76

    ListView {
        id: keys
        objectName: "keys"
        anchors.fill: parent
        anchors.leftMargin: 60
        anchors.rightMargin: 60
        orientation: ListView.Horizontal
        spacing: 6
        focus: true
        keyNavigationEnabled: true
        highlightRangeMode: ListView.ApplyRange
        preferredHighlightBegin: 200
        preferredHighlightEnd: width - 200
        highlightMoveDuration: 100
        model: keyboard.keys
        delegate: Rectangle {
            required property string modelData
            readonly property bool focused: ListView.isCurrentItem && keys.activeFocus
            width: modelData.length > 1 ? 130 : 64
            height: 76
            radius: 10
            color: focused ? "white" : Qt.rgba(1, 1, 1, 0.08)
            scale: focused ? 1.15 : 1
            z: focused ? 1 : 0
            Text {
                anchors.centerIn: parent
                text: modelData === "space" ? "space" : modelData === "delete" ? "⌫" : modelData
                textFormat: Text.PlainText
                color: parent.focused ? "black" : "white"
                font.pixelSize: modelData.length > 1 && modelData !== "delete" ? 26 : 34
            }
        }
        Keys.onPressed: (event) => {
            if (Remote.intent(event.key) !== Remote.Select)
                return
            event.accepted = true
            const key = keyboard.keys[currentIndex]
            if (key === "delete")
                keyboard.deleted()
            else
                keyboard.typed(key === "space" ? " " : key)
        }
    }
}
