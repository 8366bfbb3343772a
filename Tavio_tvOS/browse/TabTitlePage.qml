import QtQuick

// A tab page that shows only the tab's title, centred on a clear background (the trakt tab).
FocusScope {
    id: page

    required property string title

    width: 1920
    height: 980
    focus: true

    Text {
        objectName: "tabTitle"
        anchors.centerIn: parent
        text: page.title
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 38
    }
}
