import QtQuick

// The page of a route whose screen is not built yet: empty, named after the route. It holds the
// focus so the remote keeps working around it.
FocusScope {
    id: page

    required property string routeName

    width: 1920
    height: 1080
    focus: true

    Text {
        objectName: "routeName"
        anchors.centerIn: parent
        text: page.routeName
        textFormat: Text.PlainText
        color: "#6c7480"
        font.pixelSize: 48
    }
}
