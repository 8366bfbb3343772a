import QtQuick
import Tavio

// One row of a settings form: an optional icon, a label, and on the right an optional value and a
// chevron for a link. It fills white and grows a little while it has the focus; Select presses it.
//   SettingsRow { text: "Interface setting"; link: true; onPressed: ... }
Rectangle {
    id: row

    property string text
    property string value
    property url icon
    property bool link: false
    property bool destructive: false
    signal pressed()

    width: parent ? parent.width : 0
    height: icon.toString().length > 0 ? 80 : 72
    radius: 14
    activeFocusOnTab: true
    color: activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.08)
    scale: activeFocus ? 1.02 : 1.0
    Behavior on scale { NumberAnimation { duration: 120 } }

    readonly property color textColor: activeFocus ? "#1c1c1e" : (destructive ? "#ff6961" : "white")

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 20

        Rectangle { // a dark plate, so a white logo stays seen on the focused row's white
            visible: row.icon.toString().length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 50
            height: 50
            radius: 8
            color: row.activeFocus ? "#1c1c1e" : "transparent"
            Image {
                objectName: "rowIcon"
                anchors.fill: parent
                source: row.icon
                sourceSize: Qt.size(100, 100)
                fillMode: Image.Stretch
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 48 - (row.icon.toString().length > 0 ? 70 : 0) - trailing.width - 24
            text: row.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.textColor
            font.pixelSize: 30
        }
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 16

        Text {
            visible: row.value.length > 0
            text: row.value
            textFormat: Text.PlainText
            color: row.activeFocus ? "#48484a" : "#a0a8b4"
            font.pixelSize: 30
        }
        Text {
            visible: row.link
            text: "›"
            textFormat: Text.PlainText
            color: row.activeFocus ? "#48484a" : "#a0a8b4"
            font.pixelSize: 40
        }
    }

    Keys.onPressed: (event) => {
        if (Remote.intent(event.key) === Remote.Select) {
            event.accepted = true
            row.pressed()
        }
    }
    TapHandler { onTapped: { row.forceActiveFocus(); row.pressed() } }
}
