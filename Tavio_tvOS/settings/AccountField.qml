import QtQuick
import Tavio

// A display-only field of an account screen: its title and the stored value, never editable and
// never focused. A secret field shows a fixed mask when something is stored and nothing otherwise;
// the secret itself never comes here.
//   AccountField { title: Texts.localized("username"); value: vm.username }
//   AccountField { title: Texts.localized("password"); secret: true; stored: vm.isPasswordStored }
Rectangle {
    id: field

    property string title
    property string value
    property bool secret: false
    property bool stored: false

    readonly property string shown: secret ? (stored ? "••••••••" : "") : value

    width: parent ? parent.width : 0
    height: 72
    radius: 12
    color: Qt.rgba(1, 1, 1, 0.05)
    border.color: Qt.rgba(1, 1, 1, 0.15)
    border.width: 1

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.4
        text: field.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "#8e96a3"
        font.pixelSize: 28
    }
    OutsideText {
        objectName: "fieldValue"
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.55
        horizontalAlignment: Text.AlignRight
        text: field.shown
        elide: Text.ElideMiddle
        color: "#d0d4da"
        font.pixelSize: 30
    }
}
