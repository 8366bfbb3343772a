import QtQuick
import Tavio

// The "Related" row of a title page: fanart cards of the related titles (whatever the layout
// preference), each opening that title's page. Nothing at all while there are none.
FocusScope {
    id: root

    property var shows: [] // showItem values
    readonly property bool canTakeFocus: shows.length > 0
    signal showSelected(showItem show)

    width: parent ? parent.width : 1920
    height: section.isPresentedContent ? content.height : 0

    VideoMediaSectionView {
        id: section
        anchors.fill: parent
        isPresentedContent: root.shows.length > 0

        Column {
            id: content
            width: root.width

            ShowsStackSectionTitle {
                x: Theme.sizes.rowInset - Theme.sizes.leadingPadding // over the first card
                content: TextViewStyle.verbatim("Related")
            }
            Item { // room above the cards for the focused one's raise, clear of the title
                width: 1
                height: 45
            }
            DetailRowList {
                objectName: "relatedStrip"
                width: parent.width
                height: 230 + 30
                bottomMargin: 30
                focus: true
                model: root.shows
                delegate: ShowNavigationCell {
                    required property var modelData
                    show: modelData
                    layout: "fanart"
                    onSelected: (show) => root.showSelected(show)
                }
            }
        }
    }
}
