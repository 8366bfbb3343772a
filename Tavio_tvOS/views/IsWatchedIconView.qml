import QtQuick

// A round badge: a check mark for a watched item, a play symbol otherwise; 40 × 40 on a dark disc
// of 42, with the default padding around.
//   IsWatchedIconView { isWatched: record.isWatched }
Item {
    id: root

    property bool isWatched: false
    readonly property string symbol: isWatched ? "checkmark.circle.fill" : "play.circle.fill"

    implicitWidth: 42 + 2 * 16
    implicitHeight: 42 + 2 * 16

    Rectangle {
        anchors.centerIn: parent
        width: 42
        height: 42
        radius: 21
        color: Qt.rgba(0, 0, 0, 0.6)

        Rectangle {
            anchors.centerIn: parent
            width: 40
            height: 40
            radius: 20
            color: "white"

            Text {
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: root.isWatched ? 0 : 2
                text: root.isWatched ? "\u2713" : "\u25B6"
                font.pixelSize: root.isWatched ? 26 : 18
                font.bold: true
                color: "#1c1c1e"
            }
        }
    }
}
