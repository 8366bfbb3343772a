import QtQuick
import Tavio

// A remote picture that fills the card around it and is raised with it when the card takes focus
// (the card's own scale). Stretched to its size, the bundled "poster" picture until it is there, a
// 1 s fade-in, no retries.
//   RemoteImageWithAdjustImageView { anchors.fill: parent; url: ... }
Item {
    id: root

    property url url
    property real radius: 0
    readonly property int status: image.status

    RemoteImageItem {
        id: image
        anchors.fill: parent
        url: root.url
        fillMode: RemoteImageItem.Stretch
        retry: false
        radius: root.radius
        placeholder: Theme.image("poster")
    }
}
