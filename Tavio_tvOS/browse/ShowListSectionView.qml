import QtQuick
import Tavio

// One home row: the category's title with a "Show all" link to its wall, and below it the row's
// cards in a lazy horizontal list (a card is made as it comes on screen, which may ask for the next
// page). A row without titles shows nothing. Right from the last card goes to the link, however short
// the row, and so does Up from a card beneath it; Up from any other card is left to the home screen,
// which moves between rows (see ShowListScreenView) with one press a row. Down or Left from the link
// goes back to the row's card.
//   ShowListSectionView { viewModel: model; section: 2; onOpenWall: ... }   (a card opens its own title)
FocusScope {
    id: row

    required property ShowListViewModel viewModel
    required property int section
    readonly property ShowsModel shows: viewModel.rowModel(section)
    readonly property bool hasTitles: shows !== null && shows.count > 0
    readonly property string layout: viewModel.layout
    readonly property alias cards: cards

    signal openWall()

    width: parent ? parent.width : 1920
    implicitHeight: content.implicitHeight
    height: hasTitles ? implicitHeight : 0
    visible: hasTitles

    // The horizontal centre of the focused card (or link) in scene coordinates.
    function focusCenterX() {
        const item = showAll.activeFocus ? showAll : cards.currentItem
        if (!item)
            return 0
        return item.mapToItem(null, item.width / 2, 0).x
    }
    // The card lies beneath the link once the row has scrolled it into place (the list keeps the
    // focused card between its highlight bounds).
    function beneathLink(item) {
        const left = Math.max(cards.preferredHighlightBegin,
                              Math.min(item.x - cards.contentX, cards.preferredHighlightEnd - item.width))
        const link = showAll.mapToItem(cards, 0, 0).x
        return left + item.width > link && left < link + showAll.width
    }
    // Focuses the card whose centre is nearest to a scene x.
    function focusNearest(sceneX) {
        if (!hasTitles)
            return
        const local = cards.mapFromItem(null, sceneX, 0).x + cards.contentX
        const step = cards.cardWidth + cards.spacing
        const index = Math.round((local - cards.originX - cards.leftMargin - cards.cardWidth / 2) / step)
        cards.currentIndex = Math.max(0, Math.min(shows.count - 1, index))
        cards.forceActiveFocus()
    }

    VideoMediaSectionView {
        anchors.fill: parent
        isPresentedContent: row.hasTitles

        Column {
            id: content
            width: row.width
            spacing: 8

            Item {
                width: parent.width
                height: Math.max(title.implicitHeight, showAll.height)

                ShowsStackSectionTitle {
                    id: title
                    x: Theme.sizes.rowInset - Theme.sizes.leadingPadding // over the first card
                    anchors.verticalCenter: parent.verticalCenter
                    content: TextViewStyle.verbatim(Texts.menuItemTitle(row.section))
                }
                ShowAllLink {
                    id: showAll
                    objectName: "showAll"
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.sizes.rowInset // inside the safe area when focused
                    anchors.verticalCenter: parent.verticalCenter
                    onTriggered: row.openWall()
                    Keys.onPressed: (event) => {
                        switch (Remote.intent(event.key)) {
                        case Remote.Down:
                        case Remote.Left:
                            event.accepted = true
                            cards.forceActiveFocus() // the card it came from
                            break
                        case Remote.Right:
                            event.accepted = true // the row's end
                            break
                        }
                    }
                }
            }

            ListView {
                id: cards
                objectName: "cards"
                readonly property int cardWidth: row.layout === "poster" ? 240 : 409
                width: parent.width
                height: row.layout === "poster" ? 420 : 290
                orientation: ListView.Horizontal
                spacing: 30
                leftMargin: Theme.sizes.rowInset
                rightMargin: Theme.sizes.rowInset
                cacheBuffer: 0
                clip: false
                focus: true
                keyNavigationEnabled: true
                keyNavigationWraps: false
                highlightRangeMode: ListView.ApplyRange
                preferredHighlightBegin: Theme.sizes.rowInset
                preferredHighlightEnd: width - Theme.sizes.rowInset
                highlightMoveDuration: 150
                boundsBehavior: Flickable.StopAtBounds
                interactive: false // only keys move the cards, not a wheel or a drag
                model: row.shows

                delegate: FocusScope {
                    id: cell
                    required property int index
                    required property var show
                    required property string showId
                    width: card.implicitWidth
                    height: cards.height

                    ShowNavigationCell {
                        id: card
                        objectName: "card_" + cell.showId
                        anchors.verticalCenter: parent.verticalCenter
                        focus: true
                        show: cell.show
                        layout: row.layout
                    }
                    Component.onCompleted: row.viewModel.cardAppeared(row.section, cell.showId)
                }

                Keys.onPressed: (event) => {
                    const intent = Remote.intent(event.key)
                    if ((intent === Remote.Up && currentItem && row.beneathLink(currentItem))
                            || (intent === Remote.Right && currentIndex === count - 1)) {
                        event.accepted = true
                        showAll.forceActiveFocus()
                    }
                }
            }
        }
    }
}
