import QtQuick
import Tavio

// A portrait poster filling `width` × `height`, cropped to corners of 4; its placeholder until it
// has arrived.
//   PosterView { url: ...; width: 240; height: 360 }
Item {
    id: root

    property url url

    RemoteImageView {
        anchors.fill: parent
        url: root.url
        contentMode: RemoteImageItem.Fill
        radius: Theme.sizes.posterCornerRadius
        placeholder: Component { PosterPlaceholderView {} }
    }
}
