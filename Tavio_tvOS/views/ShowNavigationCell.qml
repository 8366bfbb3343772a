import QtQuick
import QtQuick.Controls
import Tavio

// The focusable card of a title in every row and wall: the fanart or poster card with the title's
// watch marks (live from the watch history). Select opens the title's page on the navigation stack
// the cell is in (and reports `selected`; rows and walls open nothing themselves); holding Select
// (or the Menu key of a keyboard) opens the watched menu; focus comes back to the card after it.
//   ShowNavigationCell { show: model.show; layout: "fanart" }
FocusScope {
    id: root

    property showItem show
    property string layout: "fanart" // or "poster"
    property string imageQuality: cellModel.imageQuality
    property alias history: cellModel.history
    readonly property bool menuOpen: menuLoader.item !== null && menuLoader.item.opened
    readonly property alias cellModel: cellModel

    signal selected(showItem show)

    implicitWidth: card.width
    implicitHeight: card.height

    ShowNavigationCellModel {
        id: cellModel
        show: root.show
    }

    Item {
        id: card
        focus: true
        width: root.layout === "poster" ? 240 : 409
        height: root.layout === "poster" ? 360 : 230
        scale: activeFocus ? 1.1 : 1.0
        z: activeFocus ? 1 : 0
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

        readonly property real radius: root.layout === "poster" ? Theme.sizes.posterCornerRadius
                                                                : Theme.sizes.landscapeCornerRadius

        Rectangle { // the raised card's shadow
            anchors.fill: parent
            anchors.topMargin: 14
            anchors.bottomMargin: -14
            radius: card.radius
            color: Qt.rgba(0, 0, 0, 0.55)
            visible: card.activeFocus
        }
        Loader { // only the card of the layout, so the other's artwork is never requested
            anchors.fill: parent
            sourceComponent: root.layout === "poster" ? posterCard : fanartCard
        }
        Component {
            id: fanartCard
            ShowHorizontalCellView {
                show: root.show
                showTitle: true
                imageQuality: root.imageQuality
            }
        }
        Component {
            id: posterCard
            ShowPosterCellView {
                show: root.show
                imageQuality: root.imageQuality
            }
        }
        WatchedDataOverlayView {
            anchors.fill: parent
            visible: cellModel.hasRecord
            record: cellModel.record
            isFocused: card.activeFocus
        }
        Rectangle { // focus outline
            anchors.fill: parent
            anchors.margins: -5
            radius: card.radius + 5
            color: "transparent"
            border.width: 4
            border.color: "white"
            visible: card.activeFocus
        }

        SelectHold {
            id: selectHold
            onClicked: root.openTitle()
            onLongPressed: root.openMenu()
        }
        onActiveFocusChanged: if (!activeFocus) selectHold.cancel()
        Keys.onPressed: (event) => {
            if (!selectHold.press(event) && Remote.intent(event.key) === Remote.ContextMenu) {
                event.accepted = true
                root.openMenu()
            }
        }
        Keys.onReleased: (event) => selectHold.release(event)
    }

    // Built only while open: a row holds many cells and few menus are ever opened.
    Loader {
        id: menuLoader
        active: false
        sourceComponent: ShowContextMenu {
            canRemove: cellModel.hasRecord
            onRemoveRequested: cellModel.removeWatchHistory()
            onWatchedRequested: cellModel.selectAsWatched()
            onClosed: {
                card.forceActiveFocus()
                Qt.callLater(() => { menuLoader.active = false })
            }
        }
    }

    // The title's page onto the enclosing navigation stack; outside one (a test page) only `selected`.
    function openTitle() {
        let stack = root.parent
        while (stack && !stack.isNavigationStack)
            stack = stack.parent
        if (stack)
            stack.open(Routes.movieDetail(root.show))
        root.selected(root.show)
    }

    function openMenu() {
        menuLoader.active = true
        menuLoader.item.open()
    }
}
