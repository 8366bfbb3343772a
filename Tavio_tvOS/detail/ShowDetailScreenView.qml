import QtQuick
import QtQuick.Controls
import Tavio

// The page of one catalogue title: the fanart header with the info panel and the Play button, for a
// TV show the episodes and seasons, the cast and the related titles, in one column that scrolls with
// the focus (Up/Down move between the parts, each part remembers its card). The first focus is on
// Play, else the trailer button, else a description cut short, else the first row that can take it;
// after any change of the page's content the focused part is shown whole again. Play or an episode
// opens the stream sheet; a chosen stream opens the player full screen; when playback stops the
// progress is saved and the focus comes back to where it was. Menu while the trailer is looked up
// calls the lookup off and leaves the focus on the trailer button; otherwise it is the navigation
// stack's (back). Leaving the page while the trailer is looked up (for the tab bar, a sheet, the
// player, another page) calls the lookup off as well; a notice coming up on its own does not.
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
        return stop.visible && stop.canTakeFocus
    }
    function focusStop(stop) {
        if (stop === header)
            header.takeFocus()
        else
            stop.forceActiveFocus()
    }
    function moveFocus(step) {
        let index = stops.findIndex(stop => stop.activeFocus)
        for (let next = index + step; next >= 0 && next < stops.length; next += step) {
            if (canStop(stops[next])) {
                focusStop(stops[next])
                return true
            }
        }
        return false
    }
    // Keeps a part in view: the header at the top, any other part near the top edge; with `least`,
    // scrolled only as far as it takes to show the part whole, so the header stays in sight.
    function reveal(stop, least) {
        if (stop === header) {
            page.contentY = 0
            return
        }
        const y = stop.mapToItem(column, 0, 0).y
        const top = y - 80
        const target = least ? Math.min(top, y + stop.height + Theme.sizes.safeMarginVertical - page.height) : top
        page.contentY = Math.max(0, Math.min(target, page.contentHeight - page.height))
    }

    // The first focus, until the viewer presses a key on the page: Play, else the trailer button,
    // else a description cut short, else the first row that can take it. It follows as parts become
    // focusable, so a TV show's Play takes it once the show's episode is chosen.
    property bool focusMovedByViewer: false
    function placeFirstFocus() {
        if (focusMovedByViewer || !root.activeFocus)
            return
        if (header.canTakeFocus) {
            header.focusFirst()
            reveal(header)
        } else {
            const row = stops.find(stop => stop !== header && canStop(stop))
            if (row) {
                if (!row.activeFocus)
                    row.forceActiveFocus()
                reveal(row, true)
            }
        }
    }
    // After a change of the page's content (a row appears, or empties when a season without episodes
    // is chosen) the focused part is shown whole again; a part that emptied under the focus hands it
    // to its neighbour.
    function contentChanged() {
        if (!focusMovedByViewer) {
            placeFirstFocus()
            return
        }
        const stop = stops.find(stop => stop.activeFocus)
        if (!stop)
            return
        if (canStop(stop))
            reveal(stop)
        else if (!moveFocus(-1))
            moveFocus(1)
    }
    onActiveFocusChanged: if (activeFocus) Qt.callLater(root.contentChanged)
    // What a frame shows, once the page rests: the focused card back in view wherever a layout that
    // settled late left it.
    function keepFocusInView() {
        const item = root.Window.activeFocusItem
        const stop = stops.find(stop => stop.activeFocus)
        if (!focusMovedByViewer || scroll.running || !item || !stop || stop === header)
            return
        const y = item.mapToItem(page, 0, 0).y
        if (y < 0 || y + item.height > page.height)
            reveal(stop)
    }
    Connections {
        target: root.activeFocus ? root.Window.window : null
        function onAfterAnimating() { root.keepFocusInView() }
    }
    Connections {
        target: column
        function onHeightChanged() { Qt.callLater(root.contentChanged) }
    }
    Connections {
        target: header
        function onCanTakeFocusChanged() { Qt.callLater(root.contentChanged) }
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
        Behavior on contentY { NumberAnimation { id: scroll; duration: 250; easing.type: Easing.OutCubic } }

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
            Item { // the last row's cards stay clear of the screen's foot
                width: 1
                height: Theme.sizes.safeMarginVertical
            }
        }
    }

    // A key pressed on the page is the viewer's: the first focus is theirs from then on.
    Connections {
        target: Remote
        function onPressed() {
            if (root.activeFocus)
                root.focusMovedByViewer = true
        }
    }
    // Keeps the part that takes the focus in view. The trailer lookup belongs to this page: once the
    // viewer has taken the focus elsewhere in the window (the tab bar, another page, a sheet, cover or
    // alert over this one), it is called off, so that its answer never opens a trailer over what the
    // viewer went to. No move of the viewer's: a notice that came up on its own over the page (the
    // lookup goes on, and the focus comes back to the page when the notice goes), the focus resting
    // on the window itself for a moment (as while a popup closes), and a window that only lost the
    // system's focus to another program's.
    function inNoticeOnItsOwn(item) {
        for (let i = item; i; i = i.parent) {
            if (i.comesOnItsOwn === true)
                return true
        }
        return false
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            for (const stop of root.stops) {
                if (stop !== header && stop.activeFocus)
                    root.reveal(stop)
            }
            const item = root.Window.activeFocusItem
            if (!root.activeFocus && root.Window.active && item && item !== root.Window.contentItem
                    && !root.inNoticeOnItsOwn(item))
                root.viewModel.infoPanel.trailer.cancel()
        }
    }

    Keys.onPressed: (event) => {
        const intent = Remote.intent(event.key)
        if (intent === Remote.Down || intent === Remote.Up)
            event.accepted = root.moveFocus(intent === Remote.Down ? 1 : -1)
        // Menu while the trailer is looked up calls the lookup off; the page stays.
        else if (intent === Remote.Menu)
            event.accepted = header.cancelTrailerLookup()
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
        if (modal === ShowDetailViewModel.Player && !cover.visible) {
            cover.screenModel = root.viewModel.playerViewModel
            cover.revealed = true
            cover.open()
        } else if (modal === ShowDetailViewModel.Player && !cover.revealed) {
            cover.revealed = true
            cover.forceActiveFocus()
        } else if (modal !== ShowDetailViewModel.Player && cover.visible) {
            cover.close()
        } else if (modal === ShowDetailViewModel.StreamList && root.viewModel.preparedPlayerViewModel) {
            // The player built while the stream's link is asked for: its screen is opened unseen, so
            // that it is made, and its picture joins the window, meanwhile; it shows when the link comes.
            cover.screenModel = root.viewModel.preparedPlayerViewModel
            cover.revealed = false
            cover.open()
        }
    }
    Connections {
        target: root.viewModel
        function onModalViewStateChanged() { root.presentationChanged() }
        function onItemToPlayByPlayButtonChanged() { Qt.callLater(root.contentChanged) }
        function onPlayerPrepared() { root.presentationChanged() }
        function onPlaybackErrorChanged() { root.showPlaybackError() }
    }

    // A play that failed before its first picture says why, over the page, once the player is gone.
    property string playbackError: ""
    function showPlaybackError() {
        if (!cover.visible && root.viewModel.playbackError !== "")
            root.playbackError = root.viewModel.playbackError
    }
    ErrorAlert {
        objectName: "playbackErrorAlert"
        message: root.playbackError
        onDismissed: {
            root.playbackError = ""
            root.viewModel.dismissPlaybackError()
        }
    }

    // A modal presentation that gives the focus back to where it was when it closes.
    component Presentation: Popup {
        id: presentation
        property QtObject screenModel: null
        property Item returnFocusTo: null
        parent: Overlay.overlay
        closePolicy: Popup.NoAutoClose
        // Shown and in charge of the keys; false for the player's cover while it is opened unseen.
        property bool revealed: true
        opacity: revealed ? 1 : 0
        modal: revealed
        focus: revealed
        onAboutToShow: {
            const current = root.Window.activeFocusItem
            if (current && !presentation.returnFocusTo && presentation.revealed)
                presentation.returnFocusTo = current
        }
        onClosed: {
            screenModel = null
            // A sheet that hands over to the player leaves the focus to it; a cover never shown had none.
            if (root.viewModel.modal === ShowDetailViewModel.None && presentation.returnFocusTo
                    && presentation.revealed)
                presentation.returnFocusTo.forceActiveFocus()
            else if (root.viewModel.modal === ShowDetailViewModel.Player)
                cover.returnFocusTo = presentation.returnFocusTo
            presentation.returnFocusTo = null
            root.showPlaybackError()
        }
    }

    Presentation {
        id: sheet
        objectName: "streamSheet"
        anchors.centerIn: parent
        width: 1200
        height: Math.min(760, sheetContent.implicitHeight)
        padding: 0
        dim: true
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }
        background: Item {}
        contentItem: Loader {
            id: sheetContent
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
