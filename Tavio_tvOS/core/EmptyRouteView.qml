import QtQuick

// The page of a route that shows nothing of its own (the player's: the title page presents the player
// itself). It names the route only for a kind the route factory has no row for. It holds the focus
// so the remote keeps working around it.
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
