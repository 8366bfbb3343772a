import QtQuick
import QtQuick.Controls
import Tavio

// The home rows of the movies, TV shows and concerts tabs: a gap of 100, then one row per category
// (the watched row only while the tab's watch history has records), in a lazy vertical list. A row
// asks for a page each time it comes on screen; its threshold card asks for the next one. Up and
// Down go to the nearest card of the next row with titles; Up from the top row is left to the tab
// shell. A card opens its title, "Show all" the category's wall, both on this tab's stack; coming
// back puts the focus on the card that was left. Failures show the error alert. Each time the page
// comes on screen again (its tab chosen again, a page above it closed) rows without titles ask again.
FocusScope {
    id: screen

    required property ShowListViewModel viewModel
    readonly property alias rows: rows

    width: 1920
    height: 980
    focus: true
    onVisibleChanged: if (visible) viewModel.pageAppeared()

    // The rows' pictures are shown and at rest (or failed): the player's preparation runs now, not
    // in the middle of their fade-ins.
    Connections {
        target: screen.Window.window ? RemotePictures.of(screen.Window.window) : null
        function onAtRest() { PlayerPreparation.picturesAtRest() }
    }

    function navigationStack() {
        let item = screen.parent
        while (item && !item.isNavigationStack)
            item = item.parent
        return item
    }
    function rowHasTitles(index) {
        if (index < 0 || index >= rows.count)
            return false
        const section = screen.viewModel.sections[index]
        if (section === 7 && !(screen.viewModel.watchedHistoryResult && screen.viewModel.watchedHistoryResult.count > 0))
            return false
        const model = screen.viewModel.rowModel(section)
        return model !== null && model.count > 0
    }
    function nextRowWithTitles(from, step) {
        for (let i = from + step; i >= 0 && i < rows.count; i += step) {
            if (rowHasTitles(i))
                return i
        }
        return -1
    }
    // Moves to the nearest card of the next row up or down; false at the top (left to the shell).
    function moveRow(step) {
        const target = nextRowWithTitles(rows.currentIndex, step)
        if (target < 0)
            return step > 0
        const x = rows.currentItem ? rows.currentItem.focusCenterX() : 0
        screen.rowChosen = true
        rows.currentIndex = target
        rows.positionViewAtIndex(target, ListView.Contain)
        if (target === nextRowWithTitles(-1, 1))
            rows.positionViewAtBeginning() // the gap and the first row's title come into view too
        else
            keepClearOfFoot(rows.itemAtIndex(target))
        rows.currentItem.focusNearest(x)
        return true
    }
    // A row shown at the foot of the screen rises above its safe margin, as a TV cuts the edge.
    function keepClearOfFoot(row) {
        if (!row)
            return
        const over = row.y + row.height - rows.contentY - (rows.height - Theme.sizes.safeMarginVertical)
        if (over > 0)
            rows.contentY += over
    }
    function focusCurrentRow() {
        if (rowHasTitles(rows.currentIndex))
            rows.currentItem.cards.forceActiveFocus()
    }
    // Until the viewer moves between rows or leaves them (a title page, a wall, the tab bar) the focus
    // row is the first row with titles (rows answer in any order); after that only a focus row that
    // lost its titles moves, so a watched row appearing meanwhile does not take the focus.
    property bool rowChosen: false
    function settleFocusRow() {
        const current = rows.currentItem
        const moved = rowChosen || (current !== null && (current.cards.currentIndex > 0
                                                         || (current.activeFocus && !current.cards.activeFocus)))
        if (moved && rowHasTitles(rows.currentIndex))
            return
        const first = nextRowWithTitles(-1, 1)
        if (first < 0 || first === rows.currentIndex)
            return
        const hadFocus = rows.currentItem !== null && rows.currentItem.activeFocus
        rows.currentIndex = first
        if (rows.currentItem && (hadFocus || rows.activeFocus))
            rows.currentItem.focusNearest(0)
        rows.positionViewAtBeginning()
    }

    ListView {
        id: rows
        objectName: "rows"
        anchors.fill: parent
        focus: true
        cacheBuffer: 0
        keyNavigationEnabled: false
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        interactive: false // only keys move the rows, not a wheel or a drag
        // Leaving the rows with the focus on a card (a title page, a wall, the tab bar) is a choice.
        onActiveFocusChanged: if (!activeFocus && screen.rowHasTitles(currentIndex)) screen.rowChosen = true
        model: screen.viewModel.sections
        header: Item { width: rows.width; height: 100 }
        footer: Item { width: rows.width; height: Theme.sizes.safeMarginVertical }
        ScrollIndicator.vertical: ScrollIndicator {}

        delegate: ShowListSectionView {
            id: section
            required property int modelData
            required property int index
            readonly property bool present: modelData !== 7 || (screen.viewModel.watchedHistoryResult !== null
                                                                 && screen.viewModel.watchedHistoryResult.count > 0)
            objectName: "row_" + modelData
            viewModel: screen.viewModel
            section: modelData
            height: present && hasTitles ? implicitHeight : 0
            visible: present && hasTitles
            focus: ListView.isCurrentItem
            // A row without titles never keeps the focus: given back to one (by an alert that opened
            // before the rows came), it passes it on to the focus row's card.
            onActiveFocusChanged: if (activeFocus && !visible) screen.focusCurrentRow()
            onOpenWall: {
                const stack = screen.navigationStack()
                if (stack)
                    stack.open(Routes.moviesWall(screen.viewModel.type, modelData))
            }
            onHasTitlesChanged: {
                screen.settleFocusRow()
                // Home shows titles: the player gets ready for the first play once their pictures
                // are shown (below).
                if (hasTitles)
                    PlayerPreparation.prepareWhenIdle(screen.Window.window)
            }
            onPresentChanged: {
                if (present)
                    screen.viewModel.rowAppeared(modelData)
                screen.settleFocusRow()
            }
            Component.onCompleted: {
                if (present)
                    screen.viewModel.rowAppeared(modelData)
            }
        }

        Keys.onPressed: (event) => {
            const intent = Remote.intent(event.key)
            if (intent === Remote.Up || intent === Remote.Down)
                event.accepted = screen.moveRow(intent === Remote.Up ? -1 : 1)
        }
    }

    ErrorAlert {
        message: screen.viewModel.errorMessage
        onDismissed: screen.viewModel.clearError()
    }
}
