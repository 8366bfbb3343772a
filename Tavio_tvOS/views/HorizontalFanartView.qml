import QtQuick
import Tavio

// The landscape picture of a title: its fanart (focused look with the card), else its poster fitted
// into 409 × 230; optionally darkened at the bottom for a title written over it; corners of 12.
//   HorizontalFanartView { fanart: url; poster: url; showGradient: true }
Item {
    id: root

    property url fanart
    property url poster
    property bool showGradient: false

    implicitWidth: 409
    implicitHeight: 230

    RemoteImageView {
        anchors.centerIn: parent
        width: 409
        height: 230
        visible: root.fanart.toString() === ""
        url: visible ? root.poster : ""
        contentMode: RemoteImageItem.Fit
        radius: Theme.sizes.landscapeCornerRadius
    }
    RemoteImageWithAdjustImageView {
        anchors.fill: parent
        visible: root.fanart.toString() !== ""
        url: root.fanart
        radius: Theme.sizes.landscapeCornerRadius
    }
    Rectangle { // clear over the top third, so only the lower two thirds are drawn (and blended)
        objectName: "fanartGradient"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height * 2 / 3
        visible: root.showGradient
        radius: Theme.sizes.landscapeCornerRadius
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.7) }
            GradientStop { position: 1.0; color: "black" }
        }
    }
}
