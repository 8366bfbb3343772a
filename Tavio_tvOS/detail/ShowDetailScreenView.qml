import QtQuick
import QtQuick.Controls
import Tavio

// The page of one catalogue title: the fanart header with the info panel and the Play button, for a
// TV show the episodes and seasons, the cast and the related titles, in one column that scrolls with
// the focus (Up/Down move between the parts, each part remembers its card). Play or an episode opens
// the stream sheet; a chosen stream opens the player full screen; when playback stops the progress
// is saved and the focus comes back to where it was.
FocusScope {
    id: root

    required property ShowDetailViewModel viewModel

    // The parts the focus moves between, top to bottom.
    readonly property var stops: [header].concat(sections.item ? sections.item.rows : []).concat([casts, related])

    width: 1920
    height: 1080
    focus: true

    // Opens the page of another title (or a cast wall) on the navigation stack this page is on.
    function navigationStack() {
        let item = root.parent
        while (item && !item.isNavigationStack)
            item = item.parent
        return item
    }
    function open(screen) {
        const stack = navigationStack()
        if (stack && screen)
            stack.open(screen)
    }

    function canStop(stop) {
        return stop === header || (stop.visible && stop.canTakeFocus)
    }
    function moveFocus(step) {
        let index = stops.findIndex(stop => stop.activeFocus)
        for (let next = index + step; next >= 0 && next < stops.length; next += step) {
            if (canStop(stops[next])) {
                stops[next].forceActiveFocus()
                return true
            }
        }
        return false
    }
    // Keeps the focused part in view: the header at the top, any other part near the top edge.
    function reveal(stop) {
        if (stop === header) {
            page.contentY = 0
            return
        }
        const y = stop.mapToItem(column, 0, 0).y
        page.contentY = Math.max(0, Math.min(y - 80, page.contentHeight - page.height))
    }

    // Each appearance, as the page comes on screen: the movie's Play item, the seasons, the related titles.
    readonly property bool onScreen: visible && (StackView.view === null || StackView.status === StackView.Active)
    function appear() {
        root.viewModel.headerAppeared()
        if (root.viewModel.sectionsViewModel)
            root.viewModel.sectionsViewModel.loadSeasons()
        root.viewModel.loadRelated()
    }
    onOnScreenChanged: if (onScreen) appear()
    Component.onCompleted: if (onScreen) appear()

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Flickable {
        id: page
        objectName: "detailPage"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        interactive: false
        clip: true
        Behavior on contentY { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

        Column {
            id: column
            width: page.width

            FanArtSectionView {
                id: header
                objectName: "header"
                // The whole visible page, so the info panel at its foot shows below a tab bar too.
                width: page.width
                height: page.height
                focus: true
                model: root.viewModel.infoPanel
                playItem: root.viewModel.playItem
                onPlayTapped: root.viewModel.play()
                onActiveFocusChanged: if (activeFocus) root.reveal(header)
            }
            Loader {
                id: sections
                width: parent.width
                active: root.viewModel.isTvShow
                sourceComponent: TVShowSectionsView {
                    viewModel: root.viewModel.sectionsViewModel
                    seasonsModel: root.viewModel.seasonsModel
                    episodesModel: root.viewModel.episodesModel
                }
            }
            CastsSectionView {
                id: casts
                objectName: "casts"
                model: root.viewModel.casts
                onCastSelected: (index) => root.open(root.viewModel.castWall(index))
            }
            RelatedShowSectionView {
                id: related
                objectName: "related"
                // Each card opens its own title on the page's navigation stack.
                shows: root.viewModel.relatedShowItems
            }
        }
    }

    // Keeps the part that takes the focus in view.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            for (const stop of root.stops) {
                if (stop !== header && stop.activeFocus)
                    root.reveal(stop)
            }
        }
    }

    Keys.onPressed: (event) => {
        const intent = Remote.intent(event.key)
        if (intent === Remote.Down || intent === Remote.Up)
            event.accepted = root.moveFocus(intent === Remote.Down ? 1 : -1)
    }

    // ---- the stream sheet and the player, driven by the page's state ----

    function presentationChanged() {
        const modal = root.viewModel.modal
        if (modal === ShowDetailViewModel.StreamList && !sheet.screenModel) {
            sheet.screenModel = root.viewModel.streamsViewModel
            sheet.open()
        } else if (modal !== ShowDetailViewModel.StreamList && sheet.screenModel) {
            sheet.close()
        }
        if (modal === ShowDetailViewModel.Player && !cover.screenModel) {
            cover.screenModel = root.viewModel.playerViewModel
            cover.open()
        } else if (modal !== ShowDetailViewModel.Player && cover.screenModel) {
            cover.close()
        }
    }
    Connections {
        target: root.viewModel
        function onModalViewStateChanged() { root.presentationChanged() }
    }

    // A modal presentation that gives the focus back to where it was when it closes.
    component Presentation: Popup {
        id: presentation
        property QtObject screenModel: null
        property Item returnFocusTo: null
        parent: Overlay.overlay
        modal: true
        focus: true
        closePolicy: Popup.NoAutoClose
        onAboutToShow: {
            const current = root.Window.activeFocusItem
            if (current && !presentation.returnFocusTo)
                presentation.returnFocusTo = current
        }
        onClosed: {
            screenModel = null
            // A sheet that hands over to the player leaves the focus to it.
            if (root.viewModel.modal === ShowDetailViewModel.None && presentation.returnFocusTo)
                presentation.returnFocusTo.forceActiveFocus()
            else if (root.viewModel.modal === ShowDetailViewModel.Player)
                cover.returnFocusTo = presentation.returnFocusTo
            presentation.returnFocusTo = null
        }
    }

    Presentation {
        id: sheet
        objectName: "streamSheet"
        anchors.centerIn: parent
        width: 1200
        height: 760
        padding: 0
        dim: true
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }
        background: Item {}
        contentItem: Loader {
            focus: true
            active: sheet.screenModel !== null
            sourceComponent: StreamsListScreen {
                focus: true
                viewModel: sheet.screenModel
                onCloseRequested: root.viewModel.dismissModal()
            }
        }
    }

    Presentation {
        id: cover
        objectName: "playerCover"
        x: 0
        y: 0
        width: parent ? parent.width : 1920
        height: parent ? parent.height : 1080
        padding: 0
        background: Rectangle { color: "black" }
        contentItem: Loader {
            focus: true
            active: cover.screenModel !== null
            sourceComponent: VLCPlayerScreenView {
                focus: true
                viewModel: cover.screenModel
            }
            onLoaded: {
                // The player screen asks to be closed when playback has stopped.
                if (item.dismissRequested)
                    item.dismissRequested.connect(root.viewModel.dismissModal)
            }
        }
    }
}
