import QtQuick
import Tavio

// A titled group of rows in a settings form; the title is dimmed and shown as given.
//   SettingsSection { title: Texts.text("Services"); SettingsRow { ... } }
Column {
    id: section

    property string title
    default property alias rows: body.data

    width: parent ? parent.width : 0
    spacing: 12
    topPadding: 24

    Text {
        visible: section.title.length > 0
        leftPadding: 24
        text: section.title
        textFormat: Text.PlainText
        color: "#8e96a3"
        font.pixelSize: 26
        font.weight: Font.DemiBold
    }
    Column {
        id: body
        width: parent.width
        spacing: 12
    }
}
