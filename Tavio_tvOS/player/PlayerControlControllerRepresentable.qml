import QtQuick
import Tavio

// The transport overlay over the picture: a panel with the bar, the elapsed and remaining time, a
// buffering spinner, and the scrubbing marker with its time while a target is pending. A drag (or
// the wheel) stands in for the remote's touch surface and scrubs. What it shows comes from its
// controller; playback stopping asks for the player to be closed.
Item {
    id: root

    required property QtObject playerControl

    signal dismissRequested()

    // A panel that fades from one colour at the top to another at the bottom.
    component GradientView: Rectangle {
        property color topColor: "transparent"
        property color bottomColor: "black"

        gradient: Gradient {
            GradientStop { position: 0; color: topColor }
            GradientStop { position: 1; color: bottomColor }
        }
    }

    // The transport bar: a light, translucent capsule over the picture.
    component ProgressBar: Item {
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.3)
        }
    }

    // A spinning ring of dots on a dark disc, shown while it runs.
    component BufferingIndicator: Rectangle {
        id: spinner

        property bool running: false

        width: 160
        height: 160
        radius: width / 2
        color: Qt.rgba(0, 0, 0, 0.5)
        visible: running

        Item {
            id: ring
            anchors.fill: parent
            anchors.margins: 28

            Repeater {
                model: 12
                Rectangle {
                    required property int index
                    width: ring.width / 7
                    height: width
                    radius: width / 2
                    color: "white"
                    opacity: 0.25 + 0.75 * index / 11
                    x: (ring.width - width) / 2 * (1 + Math.sin(index * Math.PI / 6))
                    y: (ring.height - height) / 2 * (1 - Math.cos(index * Math.PI / 6))
                }
            }

            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: spinner.running
            }
        }
    }

    PlayerControlViewController {
        id: controller
        viewModel: PlayerControlViewModel {
            playerControl: root.playerControl
        }
        transportBarWidth: transportBar.width
        onDismissRequested: root.dismissRequested()
    }

    // The touch surface: each event scrubs by the distance since the swipe began.
    DragHandler {
        target: null
        enabled: controller.scrubbingGestureEnabled
        yAxis.enabled: false
        onTranslationChanged: if (active) controller.scrub(translation.x)
    }
    // One turn of the wheel is one short swipe; down or right is forward.
    WheelHandler {
        target: null
        enabled: controller.scrubbingGestureEnabled
        onWheel: (event) => {
            const delta = event.pixelDelta.x !== 0 || event.pixelDelta.y !== 0 ? event.pixelDelta : event.angleDelta
            controller.scrub(delta.x !== 0 ? delta.x : -delta.y)
        }
    }

    GradientView {
        id: playbackControlView
        objectName: "playbackControlView"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 300
        visible: !controller.playbackControlViewHidden
        topColor: "transparent"
        bottomColor: "black"

        ProgressBar {
            id: transportBar
            objectName: "transportBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 90
            anchors.rightMargin: 90
            anchors.bottomMargin: 120
            height: 12

            Rectangle {
                width: Math.max(height, controller.positionOffset)
                height: parent.height
                radius: height / 2
                color: "white"
            }
            Rectangle {
                id: playhead
                objectName: "playhead"
                x: controller.positionOffset - width / 2
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 40
                radius: 3
                color: "white"
            }
        }

        Text {
            id: positionLabel
            objectName: "positionLabel"
            anchors.left: transportBar.left
            anchors.top: transportBar.bottom
            anchors.topMargin: 28
            text: controller.positionText
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 34
        }
        Text {
            id: remainingLabel
            objectName: "remainingLabel"
            anchors.right: transportBar.right
            anchors.top: transportBar.bottom
            anchors.topMargin: 28
            text: controller.remainingText
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 34
        }
    }

    // The scrubbing marker: a line across the bar at the pending target, its time above.
    Item {
        id: scrubbingView
        objectName: "scrubbingView"
        visible: !controller.scrubbingViewHidden
        width: Math.max(scrubbingLabelBox.width, scrubbingBar.width)
        height: scrubbingLabelBox.height + 12 + scrubbingBar.height
        x: playbackControlView.x + transportBar.x + controller.scrubbingOffset - width / 2
        y: playbackControlView.y + transportBar.y + transportBar.height / 2 + scrubbingBar.height / 2 - height

        // Centred over the line, but held inside the safe margins near either end of the bar.
        Rectangle {
            id: scrubbingLabelBox
            objectName: "scrubbingLabelBox"
            readonly property real safeLeft: Theme.sizes.safeMarginHorizontal - scrubbingView.x
            readonly property real safeRight: root.width - Theme.sizes.safeMarginHorizontal - scrubbingView.x - width
            x: Math.max(safeLeft, Math.min((scrubbingView.width - width) / 2, safeRight))
            anchors.top: parent.top
            width: scrubbingLabel.implicitWidth + 40
            height: scrubbingLabel.implicitHeight + 16
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.75)

            Text {
                id: scrubbingLabel
                objectName: "scrubbingLabel"
                anchors.centerIn: parent
                text: controller.scrubbingText
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 38
                font.bold: true
            }
        }
        Rectangle {
            id: scrubbingBar
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: 6
            height: 64
            radius: 3
            color: "#ffd400"
        }
    }

    BufferingIndicator {
        objectName: "bufferingIndicator"
        anchors.centerIn: parent
        running: controller.bufferingAnimating
    }
}
