import QtQuick
import Tavio

// The first section of a title page: the title's fanart over the whole screen and, at its foot on a
// black-to-clear gradient, the info panel with the Play and trailer buttons.
//   FanArtSectionView { model: page.infoPanel; playItem: page.playItem; onPlayTapped: page.play() }
FocusScope {
    id: root

    required property FanartInfoPanelModel model
    property var playItem: null
    readonly property bool canTakeFocus: panel.canTakeFocus
    signal playTapped()

    function focusFirst() { panel.focusFirst() }
    function takeFocus() { panel.takeFocus() }
    function cancelTrailerLookup() { return panel.cancelTrailerLookup() }

    width: 1920
    height: 1080

    RemoteImageView {
        objectName: "backdrop"
        anchors.fill: parent
        url: root.model.fanartUrl
        contentMode: RemoteImageItem.Fill
    }

    FanartInfoPanelView {
        id: panel
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        focus: true
        model: root.model
        playItem: root.playItem
        onPlayTapped: root.playTapped()
    }
}
