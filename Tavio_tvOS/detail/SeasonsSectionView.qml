import QtQuick
import Tavio

// The seasons row of a TV show: the localised "Season" title, one poster card per season, and
// under the strip the selected season's title and description (only when it has one). Nothing at
// all while there are no seasons.
FocusScope {
    id: root

    required property SeasonsSectionModel model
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

            ShowsStackSectionTitle {
                x: Theme.sizes.rowInset - Theme.sizes.leadingPadding // over the first card
                content: TextViewStyle.verbatim(root.model.sectionTitle)
            }
            Item { // room above the cards for the focused one's raise, clear of the title
                width: 1
                height: 15
            }
            DetailRowList {
                id: strip
                objectName: "seasonsStrip"
                width: parent.width
                // A card with its title, and room under it for the focused card's lift.
                height: (currentItem ? currentItem.height : 0) + 25
                bottomMargin: 15
                focus: true
                model: root.model
                currentIndex: Math.max(0, root.model.selectedIndex)
                delegate: SeasonCell {
                    onPressed: root.model.select(index)
                }
            }
            Column {
                objectName: "selectedSeason"
                x: Theme.sizes.rowInset
                width: parent.width - 2 * Theme.sizes.rowInset
                spacing: 4
                topPadding: 20
                bottomPadding: 30
                visible: root.model.selectedDesc.length > 0
                OutsideText {
                    width: parent.width
                    text: root.model.selectedTitle
                    color: "white"
                    font.pixelSize: 29
                }
                OutsideText {
                    width: parent.width
                    height: Math.max(40, implicitHeight)
                    text: root.model.selectedDesc
                    color: "#8e8e93"
                    font.pixelSize: 25
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
