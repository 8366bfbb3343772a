import QtQuick
import Tavio

// What a poster shows until it arrives: the bundled "poster" picture fitted into the frame, corners
// of 4 and a thin grey outline that follow the fitted picture.
//   PosterPlaceholderView { width: 240; height: 360 }
Item {
    id: root

    RemoteImageItem {
        id: picture
        anchors.fill: parent
        placeholder: Theme.image("poster")
        fillMode: RemoteImageItem.Fit
        radius: Theme.sizes.posterCornerRadius
    }
    Rectangle {
        x: picture.paintedRect.x
        y: picture.paintedRect.y
        width: picture.paintedRect.width
        height: picture.paintedRect.height
        color: "transparent"
        radius: Theme.sizes.posterCornerRadius
        border.width: 0.7
        border.color: "#8e8e93"
    }
}
