import QtQuick
import QtQuick.Controls

// The application window. The screens are not part of this build yet; the window says so.
ApplicationWindow {
    id: window
    width: 1920
    height: 1080
    visible: true
    title: "Tavio"
    color: "#101014"

    Column {
        anchors.centerIn: parent
        spacing: 24

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Tavio"
            color: "white"
            font.pixelSize: 96
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "The browse and playback screens are not built yet."
            color: "#b0b0b8"
            font.pixelSize: 36
            textFormat: Text.PlainText
        }
    }
}
