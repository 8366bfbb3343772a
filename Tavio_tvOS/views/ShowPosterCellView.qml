import QtQuick
import Tavio

// The poster card of a title: its poster at 240 × 360, loaded at `imageQuality`.
//   ShowPosterCellView { show: model.show; imageQuality: "medium" }
Item {
    id: root

    property showItem show
    property string imageQuality: "medium"

    implicitWidth: 240
    implicitHeight: 360

    PosterView {
        anchors.fill: parent
        url: root.show.posterUrl(root.imageQuality)
    }
}
