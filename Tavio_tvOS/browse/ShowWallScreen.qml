import QtQuick
import QtQuick.Controls
import Tavio

// The grid of a wall feed (a row's "Show all", the search results, a cast member's titles): the
// feed's title over a divider when it has one, the layout button, then as many columns of cards as
// fit (at least 409 wide for fanart cards, 240 for posters), a spinner while a page loads, and a gap
// of 100 at the end. Cards are made as they come on screen; the threshold card asks the feed for the
// next page. The layout button switches fanart and poster cards for the whole app. Up from the top
// row goes to the layout button; Up from there is left to the screen around. A card opens its
// title on this tab's stack. The feed's failure shows the error alert.
//   ShowWallScreen { viewModel: someFeed }
FocusScope {
    id: wall

    required property ShowWallViewModeling viewModel
    readonly property InterfaceConfiguration configuration: viewModel.interfaceConfiguration
    readonly property string layout: configuration ? configuration.layout : "fanart"
    readonly property int minimumColumnWidth: layout === "poster" ? 240 : 409
    readonly property int cardHeight: layout === "poster" ? 360 : 230
    readonly property alias grid: grid

    width: 1920
    height: 980
    focus: true

    function focusLayoutButton() {
        grid.positionViewAtBeginning()
        if (grid.headerItem)
            grid.headerItem.layoutButton.forceActiveFocus()
    }

    GridView {
        id: grid
        objectName: "grid"
        // The margins keep a focused card's lift and outline inside the screen's safe area.
        readonly property int inset: Theme.sizes.safeMarginHorizontal + 20
        readonly property int columns: Math.max(1, Math.floor((width - 2 * inset + 10) / (wall.minimumColumnWidth + 10)))
        anchors.fill: parent
        leftMargin: inset
        rightMargin: inset
        cellWidth: (width - 2 * inset) / columns
        cellHeight: wall.cardHeight + 30
        cacheBuffer: 0
        focus: true
        keyNavigationEnabled: true
        keyNavigationWraps: false
        highlightRangeMode: GridView.ApplyRange
        preferredHighlightBegin: 140
        preferredHighlightEnd: height - 140
        highlightMoveDuration: 150
        boundsBehavior: Flickable.StopAtBounds
        interactive: false // only keys move the wall, not a wheel or a drag
        model: wall.viewModel.shows
        ScrollIndicator.vertical: ScrollIndicator {}

        header: Column {
            readonly property alias layoutButton: layoutButton
            width: grid.width - 2 * grid.inset
            spacing: 12
            topPadding: 20
            bottomPadding: 20

            Item {
                width: parent.width
                height: Math.max(heading.implicitHeight, layoutButton.height)
                OutsideText {
                    id: heading
                    objectName: "wallTitle"
                    anchors.left: parent.left
                    anchors.right: layoutButton.left
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    visible: wall.viewModel.title.length > 0
                    text: wall.viewModel.title
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 76
                    font.bold: true
                }
                LayoutButton {
                    id: layoutButton
                    objectName: "layoutButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    onTriggered: {
                        if (wall.configuration)
                            wall.configuration.layout = wall.layout === "fanart" ? "poster" : "fanart"
                    }
                    Keys.onPressed: (event) => {
                        if (Remote.intent(event.key) === Remote.Down && grid.count > 0) {
                            event.accepted = true
                            grid.forceActiveFocus()
                        }
                    }
                }
            }
            Rectangle {
                visible: wall.viewModel.title.length > 0
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.25)
            }
        }

        footer: Column {
            width: grid.width - 2 * grid.inset
            spacing: 20
            topPadding: 10
            BusyIndicator {
                objectName: "loading"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: wall.viewModel.isLoading
                running: visible
            }
            Rectangle {
                visible: grid.count > 0
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.25)
            }
            Item { width: 1; height: 100 }
        }

        delegate: FocusScope {
            id: cell
            required property int index
            required property var show
            required property string showId
            width: grid.cellWidth
            height: grid.cellHeight

            ShowNavigationCell {
                objectName: "card_" + cell.showId
                anchors.centerIn: parent
                focus: true
                show: cell.show
                layout: wall.layout
            }
            Component.onCompleted: wall.viewModel.cellAppeared(cell.showId)
        }

        Keys.onPressed: (event) => {
            // Up from a card of the top row (not from the layout button above, which leaves it to
            // the screen around).
            if (Remote.intent(event.key) === Remote.Up && currentIndex < columns && currentItem
                && currentItem.activeFocus) {
                event.accepted = true
                wall.focusLayoutButton()
            }
        }
    }

    // Focus comes to the grid, or to the layout button while there is nothing to show.
    onActiveFocusChanged: if (activeFocus && grid.count === 0) focusLayoutButton()

    ErrorAlert {
        message: wall.viewModel.errorMessage
        onDismissed: wall.viewModel.clearError()
    }
}
