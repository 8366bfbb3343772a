import QtQuick
import Tavio

// A remote picture framed to its own size (the reference size it is decoded at), with retries,
// a placeholder until it is there (the caller's `placeholder` component, else the bundled "fanart"
// picture) and a 1 s fade-in.
//   RemoteImageView { width: 409; height: 230; url: ...; contentMode: RemoteImageItem.Fill; placeholder: Component }
Item {
    id: root

    property url url
    property int contentMode: RemoteImageItem.Fit
    property Component placeholder: null
    property real radius: 0
    readonly property int status: image.status
    // 0 until the picture is there, 1 once it has faded in.
    readonly property real imageOpacity: image.imageOpacity

    Loader {
        anchors.fill: parent
        active: root.placeholder !== null && image.imageOpacity < 1
        sourceComponent: root.placeholder
    }

    RemoteImageItem {
        id: image
        anchors.fill: parent
        url: root.url
        fillMode: root.contentMode
        radius: root.radius
        placeholder: root.placeholder === null ? Theme.image("fanart") : ""
    }
}
