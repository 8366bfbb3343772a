import QtQuick
import Tavio

// A bar of how far the viewer got, 0 to 1 (NaN and values outside drawn clamped).
//   WatchedProgressBarView { progress: record.progress }
Item {
    id: root

    property real progress: 0

    implicitHeight: 8
    implicitWidth: 200

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.35)
    }
    Rectangle {
        width: parent.width * WatchedMarks.barValue(root.progress)
        height: parent.height
        radius: height / 2
        color: "white"
    }
}
