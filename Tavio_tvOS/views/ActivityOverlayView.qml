import QtQuick
import Tavio

// The one waiting layer: while `loading` is true the screen dims and a white 428×62 card with a
// spinner and `text` (shown as written) sits in the middle; it fades in and out when `loading`
// changes, and a new text while shown replaces the old one without a fade. It takes no input and
// adds no focus handling. Drawn in the light style whatever the screen below uses.
// Usage:  ActivityOverlayView { anchors.fill: parent; loading: appState.activityOverlayLoading;
//                              text: appState.activityOverlayText }
Item {
    id: overlay

    property bool loading: false
    property string text: ""

    visible: opacity > 0
    opacity: loading ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }

    Rectangle {
        objectName: "activityOverlayDim"
        anchors.fill: parent
        color: "black"
        opacity: 0.6
    }

    Rectangle {
        objectName: "activityOverlayCard"
        anchors.centerIn: parent
        width: 428
        height: 62
        color: "white"

        Row {
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 4

            // A circular, indeterminate activity indicator.
            Item {
                id: spinner
                objectName: "activityOverlaySpinner"
                width: 30
                height: 30
                anchors.verticalCenter: parent.verticalCenter

                Repeater {
                    model: 8
                    Rectangle {
                        required property int index
                        x: spinner.width / 2 - width / 2
                        y: 0
                        width: 3
                        height: 9
                        radius: 1.5
                        color: "#8a8a8e"
                        opacity: 0.25 + 0.75 * index / 7
                        transform: Rotation {
                            origin.x: 1.5
                            origin.y: spinner.height / 2
                            angle: index * 45
                        }
                    }
                }
                RotationAnimator on rotation {
                    running: overlay.loading && overlay.visible
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                }
            }
            Text {
                objectName: "activityOverlayText"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - spinner.width - parent.spacing
                text: overlay.text
                textFormat: Text.PlainText
                color: Theme.lightTextColor
                font.pixelSize: 17
                lineHeight: 22
                lineHeightMode: Text.FixedHeight
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
            }
        }
    }
}
