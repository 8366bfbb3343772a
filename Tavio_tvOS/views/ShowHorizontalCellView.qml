import QtQuick
import Tavio

// The fanart card of a title, 409 × 230: its fanart darkened at the bottom with the title written
// over it in at most two lines; a title without fanart gets its poster fitted over a light blur.
// Artwork is loaded at `imageQuality` ("small", "medium", "big"); the frame never changes.
//   ShowHorizontalCellView { show: model.show; showTitle: true; imageQuality: "medium" }
Item {
    id: root

    property showItem show
    property bool showTitle: true
    property string imageQuality: "medium"

    implicitWidth: 409
    implicitHeight: 230

    VisualEffectView {
        objectName: "cardBlur"
        anchors.fill: parent
        visible: !root.show.hasFanart
        effect: "light"
        radius: Theme.sizes.landscapeCornerRadius
    }
    HorizontalFanartView {
        objectName: "cardPicture"
        anchors.fill: parent
        fanart: root.show.hasFanart ? root.show.fanartUrl(root.imageQuality) : ""
        poster: root.show.posterUrl(root.imageQuality)
        showGradient: root.show.hasFanart && root.showTitle
    }
    OutsideText {
        objectName: "cardTitle"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        visible: root.showTitle
        text: root.show.title
        color: "white"
        font.pixelSize: 31
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}
