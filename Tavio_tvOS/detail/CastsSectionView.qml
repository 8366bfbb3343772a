import QtQuick
import Tavio

// The "Cast & Crew" row of a title page; a card opens the wall of that person's titles. Nothing at
// all while the title has no cast.
FocusScope {
    id: root

    required property CastsSectionModel model
    readonly property bool canTakeFocus: model.count > 0
    signal castSelected(int index)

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
                content: TextViewStyle.verbatim("Cast & Crew")
            }
            Item { // room above the cards for the focused one's raise, clear of the title
                width: 1
                height: 30
            }
            DetailRowList {
                objectName: "castStrip"
                width: parent.width
                // A card with two-line name and role, and room under it.
                height: (currentItem ? currentItem.height : 350) + 30
                bottomMargin: 30
                focus: true
                model: root.model
                delegate: CastView {
                    onPressed: root.castSelected(index)
                }
            }
        }
    }
}
