import QtQuick
import Tavio

// The episodes row of a TV show: the localised "Episode" and the selected season's title as its
// header, then one card per episode of the selected season. Nothing at all while there are none.
FocusScope {
    id: root

    required property EpisodesSectionModel model
    readonly property bool canTakeFocus: model.count > 0

    width: parent ? parent.width : 1920
    height: section.isPresentedContent ? content.height : 0

    VideoMediaSectionView {
        id: section
        anchors.fill: parent
        isPresentedContent: root.model.count > 0

        Column {
            id: content
            width: root.width

            Row {
                objectName: "episodesHeader"
                x: Theme.sizes.rowInset // over the first card
                topPadding: 18
                height: 30 + 18
                spacing: 20
                Text {
                    anchors.bottom: parent.bottom
                    text: root.model.episodeWord
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 31
                    font.weight: Font.DemiBold
                }
                OutsideText {
                    anchors.bottom: parent.bottom
                    text: root.model.seasonTitle
                    color: "#d1d1d6"
                    font.pixelSize: 29
                }
            }
            Item { // room above the cards for the focused one's raise, clear of the title
                width: 1
                height: 30
            }
            DetailRowList {
                id: strip
                objectName: "episodesStrip"
                width: parent.width
                height: 230 + 250 + 30
                bottomMargin: 30
                focus: true
                model: root.model
                delegate: EpisodeView {
                    onPressed: root.model.select(index)
                    onRemoveRequested: root.model.removeWatchHistory(index)
                    onWatchedRequested: root.model.markWatched(index)
                }
            }
        }
    }
}
