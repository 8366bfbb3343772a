import QtQuick
import Tavio

// The remote's commands on the player, over the transport overlay: left and right step through
// the media, Play/Pause toggles, Menu stops. An arrow with the step's minutes shows on the side of
// the pressed direction while the target is pending; a large pause symbol shows while paused.
// Every key stays here, so focus never leaves the player while it plays.
FocusScope {
    id: root

    required property PlayerControlsViewViewModel viewModel

    signal dismissRequested()

    // An arrow drawn in an 80 x 80 box, pointing right or left.
    component ArrowSymbol: Item {
        property bool pointsRight: true

        width: 80
        height: 80
        transform: Scale { xScale: pointsRight ? 1 : -1; origin.x: 40 }

        Rectangle { x: 8; y: 35; width: 62; height: 10; radius: 5; color: "white" }
        Rectangle {
            x: 36; y: 35; width: 38; height: 10; radius: 5; color: "white"
            transformOrigin: Item.Right
            rotation: 45
        }
        Rectangle {
            x: 36; y: 35; width: 38; height: 10; radius: 5; color: "white"
            transformOrigin: Item.Right
            rotation: -45
        }
    }

    // One step indicator: the arrow and the step's minutes, fading in and out. While it fades out
    // it keeps showing the last step.
    component StepIndicator: Item {
        id: indicator

        property string text
        property bool forward
        property string shownText

        onTextChanged: if (text !== "") shownText = text
        width: row.implicitWidth + 40
        height: row.implicitHeight + 40
        opacity: text !== "" ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }

        Rectangle {
            anchors.fill: parent
            radius: 24
            color: Qt.rgba(0, 0, 0, 0.45)
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 16
            layoutDirection: indicator.forward ? Qt.RightToLeft : Qt.LeftToRight

            ArrowSymbol { pointsRight: indicator.forward }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: indicator.shownText
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 38
                font.bold: true
            }
        }
    }

    PlayerControlControllerRepresentable {
        id: overlay
        anchors.fill: parent
        focus: true
        playerControl: root.viewModel.control
        onDismissRequested: root.dismissRequested()

        Keys.onPressed: (event) => {
            switch (Remote.intent(event.key)) {
            case Remote.Left:
                root.viewModel.moveBackward()
                break
            case Remote.Right:
                root.viewModel.moveForward()
                break
            case Remote.Up:
                root.viewModel.moveUp()
                break
            case Remote.Down:
                root.viewModel.moveDown()
                break
            case Remote.Menu:
                root.viewModel.exitCommand()
                break
            case Remote.PlayPause:
                root.viewModel.playPauseCommand()
                break
            }
            event.accepted = true
        }
        Keys.onReleased: (event) => { event.accepted = true }
    }

    // The indicator row, vertically centred: backward on the left, forward on the right, inside the
    // safe margins a TV's overscan leaves.
    StepIndicator {
        objectName: "moveBackwardIndicator"
        anchors.left: parent.left
        anchors.leftMargin: Theme.sizes.safeMarginHorizontal
        anchors.verticalCenter: parent.verticalCenter
        forward: false
        text: root.viewModel.moveBackwardLabel
    }
    StepIndicator {
        objectName: "moveForwardIndicator"
        anchors.right: parent.right
        anchors.rightMargin: Theme.sizes.safeMarginHorizontal
        anchors.verticalCenter: parent.verticalCenter
        forward: true
        text: root.viewModel.moveForwardLabel
    }

    // The pause symbol over the row.
    Item {
        objectName: "pauseSymbol"
        anchors.centerIn: parent
        width: 200
        height: 200
        opacity: root.viewModel.paused ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }

        Rectangle { x: 30; width: 50; height: 200; radius: 10; color: "white" }
        Rectangle { x: 120; width: 50; height: 200; radius: 10; color: "white" }
    }
}
