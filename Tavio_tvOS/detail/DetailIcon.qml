import QtQuick

// The small line drawings of the title page: "film" (the trailer button), "audio" (a waveform) and
// "subtitles" (a speech bubble with lines), in `color`, fitted into the item's square.
//   DetailIcon { kind: "film"; width: 40; height: 40; color: "white" }
Item {
    id: root

    property string kind: "film"
    property color color: "white"
    readonly property real unit: Math.min(width, height) / 10

    implicitWidth: 30
    implicitHeight: 30

    Item { // film strip: a frame with perforations along both edges
        anchors.centerIn: parent
        width: root.unit * 10
        height: root.unit * 8
        visible: root.kind === "film"
        Rectangle {
            anchors.fill: parent
            radius: root.unit
            color: "transparent"
            border.color: root.color
            border.width: root.unit
        }
        Repeater {
            model: 8
            Rectangle {
                required property int index
                x: root.unit * (1.3 + (index % 4) * 2)
                y: index < 4 ? root.unit * 1.8 : root.unit * 5.2
                width: root.unit
                height: root.unit
                color: root.color
            }
        }
    }

    Row { // waveform
        anchors.centerIn: parent
        spacing: root.unit
        visible: root.kind === "audio"
        Repeater {
            model: [4, 8, 6, 10, 5]
            Rectangle {
                required property int modelData
                anchors.verticalCenter: parent.verticalCenter
                width: root.unit
                height: root.unit * modelData
                radius: width / 2
                color: root.color
            }
        }
    }

    Item { // speech bubble
        anchors.fill: parent
        visible: root.kind === "subtitles"
        Rectangle {
            id: bubble
            width: parent.width
            height: root.unit * 7.5
            radius: root.unit * 2
            color: "transparent"
            border.color: root.color
            border.width: root.unit
            Column {
                anchors.centerIn: parent
                spacing: root.unit
                Repeater {
                    model: [5, 3.5]
                    Rectangle {
                        required property real modelData
                        width: root.unit * modelData
                        height: root.unit
                        color: root.color
                    }
                }
            }
        }
        Rectangle { // the tail
            x: root.unit * 2
            y: bubble.height - root.unit * 1.2
            width: root.unit * 2.2
            height: root.unit * 2.2
            rotation: 45
            color: root.color
        }
    }
}
