import QtQuick
import QtTest
import Tavio

// The main screen by remote alone, against the fake catalogue: focus between the home rows and the
// tab bar (never lost, back on the card it left), the threshold card asking once, a row's wall
// opened and left with Menu (rows and wall unmoved by the mouse wheel), its layout button, a card
// opening its title's page once, the search tab, and both tab shells. Screenshots are saved under
// test-output/browse/.
Item {
    id: root
    width: 1920
    height: 1080

    Component {
        id: noticeComponent
        AlertDialog {
            title: "New version"
            message: "2.2 is out."
            buttonTitles: ["Continue"]
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    Component {
        id: screenComponent
        TabBarScreenView {
            viewModel: browse.tabScreenModel()
        }
    }

    TestCase {
        id: testCase
        name: "BrowseScreens"
        when: windowShown

        // The title around the active focus, as a property: a wait on it says where the focus was.
        readonly property string focusedTitleNow: root.Window.activeFocusItem ? focusedTitle() : ""

        function init() { browse.reset() }

        // The nearest named item around the active focus; fails when the focus is lost.
        function focused() {
            let item = root.Window.activeFocusItem
            verify(item !== null, "the focus is lost")
            while (item && item.objectName === "")
                item = item.parent
            return item ? item.objectName : ""
        }
        function press(key) {
            keyClick(key)
            return focused()
        }
        // Select on a card as a quick click however busy the machine: its press and release reach the
        // window in one turn of the event loop. keyClick runs the loop between them, which a loaded
        // machine can stretch past the long-press time, and the card then opens its menu instead.
        function selectCard() {
            browse.clickAtOnce(root.Window.window, [Qt.Key_Return])
        }
        function within(ancestor) {
            let item = root.Window.activeFocusItem
            while (item && item !== ancestor)
                item = item.parent
            return item === ancestor
        }
        function make() {
            const screen = createTemporaryObject(screenComponent, root)
            screen.forceActiveFocus()
            return screen
        }
        // The home rows of the shown movies tab, once its first row has cards and the focus.
        function homeRows(screen) {
            tryVerify(() => findChild(screen, "card_trending-1-0") !== null, patience)
            tryVerify(() => root.Window.activeFocusItem && root.Window.activeFocusItem.parent.objectName === "card_trending-1-0",
                      patience)
            return findChild(screen, "row_1") // trending: the watched row above it is empty
        }
        function shoot(name) {
            wait(300) // fades and the focus scale settle
            grabImage(root).save(browse.shotPath(name))
        }

        // The focused card, once the row has scrolled it into place, lies beneath its row's "Show all".
        function focusBeneathShowAll(row) {
            restingFocusRect()
            const cell = root.Window.activeFocusItem.parent // unscaled by the focus
            const card = cell.mapToItem(root, 0, 0)
            const link = findChild(row, "showAll")
            const a = link.mapToItem(root, 0, 0)
            return card.x + cell.width > a.x && card.x < a.x + link.width
        }
        // Right along the focused row until its card lies beneath "Show all", then Up.
        function upToShowAll(row) {
            for (let i = 0; i < 12 && !focusBeneathShowAll(row); ++i)
                press(Qt.Key_Right)
            return press(Qt.Key_Up)
        }

        function test_focusMovesBetweenRowsAndTheTabBar() {
            const screen = make()
            const first = homeRows(screen)
            compare(press(Qt.Key_Right), "card_trending-1-1")
            compare(press(Qt.Key_Right), "card_trending-1-2")
            // Down lands on the nearest card of the next row; Up on the nearest card of the row above,
            // one press a row, and Down comes back to the card it left.
            const second = findChild(screen, "row_0") // popular
            tryVerify(() => second.hasTitles, patience)
            compare(press(Qt.Key_Down), "card_popularity-1-2")
            compare(press(Qt.Key_Up), "card_trending-1-2")
            compare(press(Qt.Key_Down), "card_popularity-1-2")
            compare(press(Qt.Key_Up), "card_trending-1-2")
            // Up from the top row reaches the tab bar on the selected tab; Down comes back to the card.
            compare(press(Qt.Key_Up), "nativeTab1")
            compare(press(Qt.Key_Down), "card_trending-1-2")
            // Up from a card beneath a row's "Show all" reaches the link; Up from there goes on to the
            // row above, Down back to the card.
            compare(press(Qt.Key_Down), "card_popularity-1-2")
            const beneath = upToShowAll(second)
            compare(beneath, "showAll")
            verify(within(second))
            compare(press(Qt.Key_Down).startsWith("card_popularity-1-"), true)
            compare(press(Qt.Key_Up), "showAll")
            compare(press(Qt.Key_Up).startsWith("card_trending-1-"), true)
            compare(press(Qt.Key_Left).startsWith("card_trending-1-"), true)
            compare(upToShowAll(first), "showAll")
            verify(within(first))
            compare(press(Qt.Key_Up), "nativeTab1")
            compare(press(Qt.Key_Down), "showAll")
            compare(press(Qt.Key_Left).startsWith("card_trending-1-"), true)
            shoot("home-rows-native.png")
            // Menu at the root of the tab's stack moves the focus to the tab bar.
            const card = focused()
            compare(press(Qt.Key_Escape), "nativeTab1")
            compare(press(Qt.Key_Down), card)
        }

        // Up from each card of the first screen of two rows: the link from the cards beneath it, else
        // the row above (the tab bar above the top row) in one press.
        function test_upFromACardReachesShowAllOnlyBeneathIt_data() {
            return [{tag: "fanart cards", layout: "fanart"}, {tag: "posters", layout: "poster"}]
        }
        function test_upFromACardReachesShowAllOnlyBeneathIt(data) {
            browse.setLayout(data.layout)
            const screen = make()
            const first = homeRows(screen)
            const second = findChild(screen, "row_0")
            tryVerify(() => second.hasTitles, patience)
            let beneath = 0
            for (let i = 0; i < 8; ++i) {
                const card = focused()
                const under = focusBeneathShowAll(first)
                compare(press(Qt.Key_Up), under ? "showAll" : "nativeTab1", card)
                compare(press(Qt.Key_Down), card)
                compare(press(Qt.Key_Down).startsWith("card_popularity-1-"), true)
                const lower = focused()
                const lowerUnder = focusBeneathShowAll(second)
                const up = press(Qt.Key_Up)
                if (lowerUnder) {
                    compare(up, "showAll", lower)
                    verify(within(second))
                    press(Qt.Key_Down)
                    press(Qt.Key_Up)
                    compare(press(Qt.Key_Up).startsWith("card_trending-1-"), true)
                } else {
                    compare(up.startsWith("card_trending-1-"), true, lower)
                }
                beneath += under ? 1 : 0
                press(Qt.Key_Right)
            }
            verify(beneath > 0, "no card lies beneath the link")
        }

        // A short row's "Show all" (the watched row is short most of the time): Right from the last
        // card reaches it, Up from the first card goes on to the tab bar; Select on it opens the wall.
        function test_aShortRowsShowAllIsReachable_data() {
            return [{tag: "three fanart cards", layout: "fanart", count: 3},
                    {tag: "five posters", layout: "poster", count: 5}]
        }
        function test_aShortRowsShowAllIsReachable(data) {
            browse.reset(data.count)
            browse.setLayout(data.layout)
            const screen = make()
            const first = homeRows(screen)
            compare(first.shows.count, data.count)
            for (let i = 1; i < data.count; ++i)
                compare(press(Qt.Key_Right), "card_trending-1-" + i)
            compare(press(Qt.Key_Right), "showAll")
            verify(within(first))
            shoot("home-short-row-" + data.layout + ".png")
            compare(press(Qt.Key_Right), "showAll") // the end of the row
            compare(press(Qt.Key_Left), "card_trending-1-" + (data.count - 1))
            for (let i = data.count - 2; i >= 0; --i)
                compare(press(Qt.Key_Left), "card_trending-1-" + i)
            compare(press(Qt.Key_Up), "nativeTab1")
            compare(press(Qt.Key_Down), "card_trending-1-0")
            for (let i = 1; i < data.count; ++i)
                press(Qt.Key_Right)
            compare(press(Qt.Key_Right), "showAll")
            keyClick(Qt.Key_Return)
            tryVerify(() => findChild(screen, "grid") !== null && findChild(screen, "grid").count > 0, patience)
            compare(findChild(screen, "wallTitle").text, Texts.menuItemTitle(1))
        }

        function test_theThresholdCardAsksOnce() {
            browse.reset(20, 300)
            const screen = make()
            const first = homeRows(screen)
            compare(browse.requests("trending"), 1)
            // The tenth card (index 20 - 11) is the threshold: walking past it and back, while its
            // page is in flight and after it has come, asks for page 2 once.
            for (let i = 0; i < 12; ++i)
                press(Qt.Key_Right)
            tryVerify(() => browse.requests("trending") === 2, patience)
            compare(browse.lastPage("trending"), "2")
            for (let i = 0; i < 6; ++i)
                press(Qt.Key_Right) // the threshold card leaves the screen ...
            for (let i = 0; i < 9; ++i)
                press(Qt.Key_Left)  // ... and comes back
            tryVerify(() => first.shows.count === 40, patience)
            for (let i = 0; i < 9; ++i)
                press(Qt.Key_Right)
            for (let i = 0; i < 9; ++i)
                press(Qt.Key_Left)
            wait(400)
            compare(browse.requests("trending"), 2)
            compare(first.cards.currentIndex, 9)
        }

        // A turn of the mouse wheel towards the end of a view that only keys move: nothing moves. The
        // view has room to move that way first, or the check could not fail. The turn comes 20 ms after
        // the input before it, and so does its time stamp: a view takes a turn's speed from the time
        // since the last turn it saw (maybe one meant for the view around it) and drops a turn without
        // any. A turn taken starts a flick at once: `moving` before mouseWheel returns.
        function verifyWheelMovesNothing(view, xDelta, yDelta) {
            tryVerify(() => !(xDelta < 0 ? view.atXEnd : view.atYEnd), patience, view.objectName + " has no room to move")
            const x = view.contentX
            const y = view.contentY
            mouseWheel(view, view.width / 2, view.height / 2, xDelta, yDelta, Qt.NoButton, Qt.NoModifier, 20)
            verify(!view.moving, view.objectName + " moves under the wheel")
            compare(view.contentX, x)
            compare(view.contentY, y)
        }

        function test_aRowsWallOpensAndMenuComesBack() {
            const screen = make()
            const row = homeRows(screen)
            verifyWheelMovesNothing(findChild(screen, "rows"), 0, -360)
            verifyWheelMovesNothing(row.cards, -360, 0)
            compare(upToShowAll(row), "showAll")
            keyClick(Qt.Key_Return)
            tryVerify(() => findChild(screen, "grid") !== null && findChild(screen, "grid").count > 0, patience)
            tryVerify(() => focused().startsWith("card_"), patience)
            verifyWheelMovesNothing(findChild(screen, "grid"), 0, -360)
            compare(findChild(screen, "wallTitle").text, Texts.menuItemTitle(1))
            shoot("wall.png")
            compare(press(Qt.Key_Down).startsWith("card_"), true)
            // Menu goes back one page, onto the link that opened it; once more, to the tab bar.
            compare(press(Qt.Key_Escape), "showAll")
            compare(press(Qt.Key_Escape), "nativeTab1")
        }

        // Select on the wall's layout button switches the cards of the whole app between fanart and
        // poster and keeps the choice in the preferences; the wall's columns follow the cards' least
        // width. A second press switches back.
        function test_theLayoutButtonSwitchesAndKeepsTheLayout() {
            const screen = make()
            compare(upToShowAll(homeRows(screen)), "showAll")
            keyClick(Qt.Key_Return)
            tryVerify(() => findChild(screen, "grid") !== null && findChild(screen, "grid").count > 0, patience)
            tryVerify(() => focused().startsWith("card_"), patience)
            compare(press(Qt.Key_Up), "layoutButton")
            const grid = findChild(screen, "grid")
            const wall = grid.parent
            const configuration = browse.appState().interfaceConfiguration
            compare(configuration.layout, "fanart")
            const steps = [{layout: "poster", least: 240, columns: 6}, {layout: "fanart", least: 409, columns: 4}]
            for (const step of steps) {
                compare(press(Qt.Key_Return), "layoutButton")
                compare(configuration.layout, step.layout)
                compare(browse.storedLayout(), step.layout)
                compare(wall.minimumColumnWidth, step.least)
                compare(grid.columns, step.columns)
                verify(grid.cellWidth >= step.least)
            }
        }

        // The stack around the focus, and the id of the title page holding the focus ("" if none).
        function focusedStack() {
            let item = root.Window.activeFocusItem
            while (item && !item.isNavigationStack)
                item = item.parent
            return item
        }
        function focusedTitle() {
            let item = root.Window.activeFocusItem
            while (item && !(item.viewModel && item.viewModel.showId !== undefined))
                item = item.parent
            return item ? item.viewModel.showId : ""
        }
        // Select on a card opens the title's page on the tab's stack exactly once (the card opens
        // it; its row or wall does not open it again); Menu comes back to the card.
        function test_aCardOpensItsTitleOnce() {
            const screen = make()
            homeRows(screen)
            const stack = focusedStack()
            compare(stack.depth, 1)
            compare(press(Qt.Key_Right), "card_trending-1-1")
            selectCard()
            tryCompare(testCase, "focusedTitleNow", "trending-1-1", patience)
            wait(300) // a second page would be pushed by now
            compare(stack.depth, 2)
            compare(press(Qt.Key_Escape), "card_trending-1-1")
            compare(stack.depth, 1)

            // A card of a wall.
            compare(upToShowAll(findChild(screen, "row_1")), "showAll")
            keyClick(Qt.Key_Return)
            tryVerify(() => focused().startsWith("card_"), patience)
            compare(stack.depth, 2)
            const card = press(Qt.Key_Right)
            selectCard()
            tryCompare(testCase, "focusedTitleNow", card.substring(5), patience)
            wait(300)
            compare(stack.depth, 3)
            compare(press(Qt.Key_Escape), card)
            compare(stack.depth, 2)
        }

        // Select held on a home card, with the repeats of a busy X server (presses with no repeat
        // flag): the watched menu opens and nothing else; letting go opens no title; the menu then
        // waits for a new press.
        function test_aHeldSelectOnAHomeCardOnlyOpensTheMenu() {
            const screen = make()
            homeRows(screen)
            const stack = focusedStack()
            const cell = findChild(screen, "card_trending-1-0")
            keyPress(Qt.Key_Return)
            for (let i = 0; !cell.menuOpen; ++i) {
                verify(i < 250, "the long press did nothing")
                wait(40)
                keyPress(Qt.Key_Return)
            }
            for (let i = 0; i < 8; ++i) {
                wait(40)
                keyPress(Qt.Key_Return)
            }
            keyRelease(Qt.Key_Return)
            wait(Remote.longPressInterval)
            verify(cell.menuOpen)
            verify(!browse.hasRecord("trending-1-0"))
            compare(stack.depth, 1)
            compare(press(Qt.Key_Escape), "card_trending-1-0")
            verify(!cell.menuOpen)
            compare(stack.depth, 1)
        }

        // The release notice comes while the rows are still on their way (the watched row absent,
        // the focus on its place): once it is dismissed a card of the first row has the focus,
        // Select opens it, and Down goes to the second row.
        function test_aNoticeOverLoadingRowsGivesTheFocusToACard() {
            browse.reset(20, 400)
            const screen = make()
            const notice = createTemporaryObject(noticeComponent, root)
            notice.show()
            tryVerify(() => notice.opened, patience)
            // Both first rows have their titles (their answers may come in either order on a busy machine).
            for (const row of ["row_1", "row_2"])
                tryVerify(() => findChild(screen, row) && findChild(screen, row).hasTitles, patience)
            keyClick(Qt.Key_Return)
            tryVerify(() => !notice.opened, patience)
            tryCompare(root.Window.activeFocusItem.parent, "objectName", "card_trending-1-0", patience)
            selectCard()
            tryCompare(testCase, "focusedTitleNow", "trending-1-0", patience)
            compare(press(Qt.Key_Escape), "card_trending-1-0")
            compare(press(Qt.Key_Down), "card_popularity-1-0")
        }

        // A title begun while its page is open adds the watched row above the others; coming back
        // keeps the focus on the card that was left.
        function test_comingBackKeepsTheCardLeft() {
            const screen = make()
            homeRows(screen) // the first card of the first row, as after start-up
            selectCard()
            tryCompare(testCase, "focusedTitleNow", "trending-1-0", patience)
            browse.recordBegun("begun-1")
            const watched = findChild(screen, "row_7")
            tryVerify(() => watched.present && watched.hasTitles, patience) // shown once the page is back
            compare(press(Qt.Key_Escape), "card_trending-1-0")
            verify(within(findChild(screen, "row_1")))
        }

        // The search tab by remote: Down from the tab bar reaches the field, then the keyboard;
        // the typed text searches; Up and Down walk field, keyboard rows and results.
        function test_searchByRemote() {
            const screen = make()
            homeRows(screen)
            compare(press(Qt.Key_Up), "nativeTab1")
            compare(press(Qt.Key_Left), "nativeTab0") // the native bar selects as the focus moves
            compare(screen.viewModel.selectedTab, 0)
            compare(press(Qt.Key_Down), "searchField")
            compare(press(Qt.Key_Down), "keys")
            press(Qt.Key_Right) // "b"
            keyClick(Qt.Key_Return)
            press(Qt.Key_Right) // "c"
            keyClick(Qt.Key_Return)
            compare(findChild(screen, "searchField").text, "bc")
            const results = findChild(screen, "results")
            // The answer for "bc" (one for "b" may come first). Its second page may follow at once,
            // as the first page's threshold card is on screen: at least the first page.
            tryVerify(() => results.grid.count >= 12 && findChild(results, "card_found-bc-1-0") !== null, patience)
            compare(press(Qt.Key_Down), "keys") // the second row
            compare(press(Qt.Key_Down), "keys") // the third row
            compare(press(Qt.Key_Down).startsWith("card_found-bc-1-"), true)
            shoot("search.png")
            compare(press(Qt.Key_Up), "layoutButton")
            compare(press(Qt.Key_Up), "keys")
            compare(press(Qt.Key_Up), "keys")
            compare(press(Qt.Key_Up), "keys")
            compare(press(Qt.Key_Up), "searchField")
            compare(press(Qt.Key_Up), "nativeTab0")
        }

        // A keyboard types into the search while the focus is on the on-screen keys or on the
        // results, fast and with keys overlapping; its arrows and Return still work the keys.
        function test_aKeyboardTypesIntoTheSearchWhereverTheFocusIs() {
            const screen = make()
            homeRows(screen)
            compare(press(Qt.Key_Up), "nativeTab1")
            compare(press(Qt.Key_Left), "nativeTab0")
            compare(press(Qt.Key_Down), "searchField")
            compare(press(Qt.Key_Down), "keys")
            const field = findChild(screen, "searchField")
            for (const c of "Star wars 2")
                keyClick(c)
            // Rolled over: the next key goes down before the last comes up.
            keyPress("x")
            keyPress("y")
            keyRelease("x")
            keyRelease("y")
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            compare(field.text, "Star wars 2")
            compare(focused(), "keys")
            compare(press(Qt.Key_Right), "keys") // "b"
            keyClick(Qt.Key_Return)
            compare(field.text, "Star wars 2b")
            const results = findChild(screen, "results")
            // The cards on screen, not only in the model: until the grid lays them out, Down
            // lands on the grid itself, and the first card takes the focus a frame later. The
            // second page may follow at once, as the first page's threshold card is on screen.
            tryVerify(() => results.grid.count >= 12 && results.grid.currentItem !== null, patience)
            compare(press(Qt.Key_Down), "keys")
            compare(press(Qt.Key_Down), "keys")
            compare(press(Qt.Key_Down).startsWith("card_found-"), true)
            const card = focused()
            keyClick(Qt.Key_Backspace)
            keyClick("c")
            compare(field.text, "Star wars 2c")
            compare(focused(), card)
        }

        // Right after the search tab is chosen the focus is still on the tab bar: a keyboard's letters,
        // digits, space and Backspace type into the search there too, and the bar keeps its arrows.
        // Letters typed at once as the focus reaches the tab, before the custom row's dwell has chosen
        // it, reach the search too.
        function test_aKeyboardTypesIntoTheSearchFromTheTabBar_data() {
            return [
                {tag: "native tab bar", variant: "native", bar: "nativeTab1", search: "nativeTab0"},
                {tag: "custom tab bar", variant: "custom", bar: "tabButton1", search: "tabButton0"},
            ]
        }
        function test_aKeyboardTypesIntoTheSearchFromTheTabBar(data) {
            const screen = make()
            homeRows(screen)
            if (data.variant !== "native") {
                browse.setVariant(data.variant)
                tryVerify(() => findChild(screen, data.variant + "Shell") !== null, patience)
                tryVerify(() => root.Window.activeFocusItem !== null && focused().startsWith("card_"), patience)
            }
            compare(press(Qt.Key_Escape), data.bar)
            for (const c of "on the bar")
                keyClick(c) // the home tab has no search: nothing takes them
            compare(press(Qt.Key_Left), data.search)
            for (const c of "St ")
                keyClick(c)
            // The custom bar chooses the tab once the focus rests on it.
            tryVerify(() => findChild(screen, "searchField") !== null && findChild(screen, "searchField").visible,
                      patience)
            const field = findChild(screen, "searchField")
            tryCompare(field, "text", "St ", patience)
            keyClick(Qt.Key_Backspace)
            for (const c of "ar 2x")
                keyClick(c)
            keyClick(Qt.Key_Backspace)
            compare(field.text, "Star 2")
            compare(focused(), data.search)
            shoot("search-typed-on-the-" + data.variant + "-tab-bar.png")
            compare(press(Qt.Key_Down), "searchField")
            compare(field.text, "Star 2")
            browse.setVariant("native")
        }

        // Down or Select on the custom bar's search tab before its dwell has chosen it chooses it at
        // once, with the letters typed on the tab meanwhile: Down enters the search (not the page
        // shown before), Select stays on the tab as a press does. The keys from Left on come `gap`
        // ms apart, the pace of a quick viewer, well within the 0.4 s dwell; at 0 ms they come with
        // no turn of the event loop between them, so the dwell cannot run out however busy the machine.
        function test_theCustomBarsTabChosenByDownOrSelectDuringItsDwell_data() {
            return [
                {tag: "Down after letters", key: Qt.Key_Down, typed: "St", gap: 0, focus: "searchField"},
                {tag: "Down after letters, 50 ms apart", key: Qt.Key_Down, typed: "St", gap: 50, focus: "searchField"},
                {tag: "Down alone", key: Qt.Key_Down, typed: "", gap: 0, focus: "searchField"},
                {tag: "Select after letters", key: Qt.Key_Return, typed: "St", gap: 0, focus: "tabButton0"},
                {tag: "Select after letters, 50 ms apart", key: Qt.Key_Return, typed: "St", gap: 50,
                 focus: "tabButton0"},
                {tag: "Select alone", key: Qt.Key_Return, typed: "", gap: 0, focus: "tabButton0"},
            ]
        }
        function test_theCustomBarsTabChosenByDownOrSelectDuringItsDwell(data) {
            const screen = make()
            homeRows(screen)
            browse.setVariant("custom")
            tryVerify(() => findChild(screen, "customShell") !== null, patience)
            tryVerify(() => root.Window.activeFocusItem !== null && focused().startsWith("card_"), patience)
            compare(press(Qt.Key_Escape), "tabButton1")
            const keys = [Qt.Key_Left].concat(data.typed.split(""), [data.key])
            if (data.gap === 0) {
                browse.clickAtOnce(root.Window.window, keys)
            } else {
                for (const key of keys) {
                    keyClick(key)
                    wait(data.gap) // the viewer's pace, not a wait for anything
                }
            }
            tryVerify(() => findChild(screen, "searchField") !== null && findChild(screen, "searchField").visible,
                      patience, "the search shows")
            tryVerify(() => root.Window.activeFocusItem !== null && focused() === data.focus, patience)
            const field = findChild(screen, "searchField")
            tryCompare(field, "text", data.typed, patience)
            compare(browse.selectedTab(), 0)
            if (data.tag === "Down after letters")
                shoot("search-entered-during-the-custom-dwell.png")
            // Typing goes on into the search, and the search stays once the dwell would have run out.
            for (const c of "ar")
                keyClick(c)
            const tab = findChild(screen, "tabButton0")
            tryCompare(tab, "dwellRunning", false, patience)
            compare(focused(), data.focus)
            compare(field.text, data.typed + "ar")
            compare(browse.selectedTab(), 0)
            browse.setVariant("native")
        }

        // Every key the viewer needs can be typed by remote: the letters of Czech and Slovak, a
        // space, digits, and delete; all keys lie inside the screen's safe area.
        function test_searchKeyboardTypesEveryKey_data() {
            // Keys from the keyboard's first key ("a"); "R3" is Right three times.
            return [
                {tag: "Czech and Slovak letters", keys: ["D", "Return", "R2", "Return", "R9", "Return", "R8", "Return"],
                 text: "áčôž"},
                {tag: "space and digits", keys: ["D", "D", "R3", "Return", "R6", "Return", "R1", "Return"],
                 text: "39 "},
                {tag: "delete", keys: ["R1", "Return", "D", "D", "R11", "Return", "Return", "Return"], text: ""},
                {tag: "Up and Down to the nearest key", keys: ["R25", "D", "Return", "U", "Return"], text: "žw"},
            ]
        }
        function test_searchKeyboardTypesEveryKey(data) {
            const screen = make()
            homeRows(screen)
            compare(press(Qt.Key_Up), "nativeTab1")
            compare(press(Qt.Key_Left), "nativeTab0")
            compare(press(Qt.Key_Down), "searchField")
            compare(press(Qt.Key_Down), "keys")
            for (const key of data.keys) {
                if (key === "Return")
                    keyClick(Qt.Key_Return)
                else if (key === "D")
                    press(Qt.Key_Down)
                else if (key === "U")
                    press(Qt.Key_Up)
                else
                    for (let i = 0; i < Number(key.substring(1)); ++i)
                        press(Qt.Key_Right)
                compare(focused(), "keys")
            }
            compare(findChild(screen, "searchField").text, data.text)
            if (data.tag === "Czech and Slovak letters")
                shoot("search-keyboard.png")
            const keyboard = findChild(screen, "searchKeyboard")
            for (const name of ["key_a", "key_z", "key_á", "key_ž", "key_0", "key_space", "key_delete"]) {
                const key = findChild(keyboard, name)
                const a = key.mapToItem(root, 0, 0)
                verify(a.x >= 80 && a.x + key.width <= root.width - 80, name + " leaves the safe area")
            }
        }

        // A tab first shown while the catalogue is down keeps empty rows only until it is shown
        // again: then each row asks once more.
        function test_aTabOpenedDuringAnOutageAsksAgainWhenChosenAgain() {
            browse.setOutage(true)
            const screen = make()
            const rows = findChild(screen, "rows")
            verify(rows !== null)
            const failures = createTemporaryObject(spyComponent, root, {target: rows.parent.viewModel,
                                                                        signalName: "presentedErrorChanged"})
            tryVerify(() => failures.count === 6, patience) // one failure per category row
            compare(findChild(screen, "card_trending-1-0"), null)
            keyClick(Qt.Key_Return) // the error alert goes
            tryVerify(() => rows.parent.viewModel.errorMessage === "", patience)
            browse.setOutage(false)

            // To the TV shows tab and back to movies, by the tab bar.
            for (let i = 0; i < 4 && focused() !== "nativeTab1"; ++i)
                keyClick(Qt.Key_Up)
            compare(focused(), "nativeTab1")
            compare(press(Qt.Key_Right), "nativeTab2")
            compare(press(Qt.Key_Left), "nativeTab1")
            tryVerify(() => findChild(rows, "card_trending-1-0") !== null, patience)
            tryVerify(() => findChild(rows, "card_popularity-1-0") !== null, patience)
            // Shown again with titles: those rows ask nothing more.
            const trending = browse.requests("trending")
            const popular = browse.requests("popularity")
            compare(press(Qt.Key_Right), "nativeTab2")
            compare(press(Qt.Key_Left), "nativeTab1")
            wait(200)
            compare(browse.requests("trending"), trending)
            compare(browse.requests("popularity"), popular)
        }

        // Where the focused item is drawn (scaled), once its lift has come to rest.
        function restingFocusRect() {
            let last = null
            let rect = null
            let same = 0
            tryVerify(() => {
                const item = root.Window.activeFocusItem
                const a = item.mapToItem(root, 0, 0)
                const b = item.mapToItem(root, item.width, item.height)
                rect = Qt.rect(a.x, a.y, b.x - a.x, b.y - a.y)
                same = last && rect.x === last.x && rect.y === last.y && rect.width === last.width
                       && rect.height === last.height ? same + 1 : 0
                last = rect
                return same >= 3
            }, patience, "the focus comes to rest")
            return rect
        }
        // The focus lies whole, with its outline, inside the screen's safe area: 80 from the sides,
        // 60 from the top and the foot.
        function verifyInSafeArea(where) {
            const r = restingFocusRect()
            verify(r.x - 6 >= 80 && r.y - 6 >= 60 && r.x + r.width + 6 <= root.width - 80
                   && r.y + r.height + 6 <= root.height - 60,
                   where + ": the focus at " + r.x + ", " + r.y + " (" + r.width + " x " + r.height + ")"
                   + " leaves the safe area")
        }
        // The rows scrolled up end at the tab bar: nothing of them (a title, a picture), not even
        // dimmed, shows on the bar's empty left part, which is black.
        function verifyBarClear(barName) {
            const bar = findChild(root, barName)
            verify(bar !== null, barName)
            const image = grabImage(root)
            for (let y = 2; y < bar.height; y += 4) {
                for (let x = 80; x < 400; x += 4) {
                    verify(Math.max(image.red(x, y), image.green(x, y), image.blue(x, y)) <= 30,
                           "a row shows on the tab bar at " + x + ", " + y)
                }
            }
        }
        function test_focusKeepsTheSafeArea_data() {
            return [{tag: "native tab bar", variant: "native", tab: "nativeTab1"},
                    {tag: "custom tab bar", variant: "custom", tab: "tabButton1"}]
        }
        function test_focusKeepsTheSafeArea(data) {
            const screen = make()
            homeRows(screen)
            if (data.variant === "custom") {
                browse.setVariant("custom")
                tryVerify(() => findChild(screen, "customShell") !== null, patience)
                tryVerify(() => root.Window.activeFocusItem !== null && focused().startsWith("card_"), patience)
            }
            verifyInSafeArea("the first card")
            compare(upToShowAll(findChild(screen, "row_1")), "showAll")
            verifyInSafeArea("Show all")
            compare(press(Qt.Key_Up), data.tab)
            verifyInSafeArea("the selected tab")
            for (let i = 0; i < 2 && !focused().startsWith("card_"); ++i)
                press(Qt.Key_Down)
            // Down through every row to the last one, at the foot of the screen.
            for (let row = 0; row < 8; ++row) {
                const before = focused()
                press(Qt.Key_Down)
                if (focused() === before)
                    break
                verifyInSafeArea("a card of row " + (row + 2))
            }
            shoot("home-rows-" + data.variant + "-foot.png")
            verifyBarClear(data.variant === "custom" ? "customTabBar" : "nativeTabBar")
            // A wall: its first card and its layout button.
            let lastRow = root.Window.activeFocusItem
            while (lastRow && !lastRow.objectName.startsWith("row_"))
                lastRow = lastRow.parent
            compare(upToShowAll(lastRow), "showAll")
            keyClick(Qt.Key_Return)
            tryVerify(() => focused().startsWith("card_"), patience)
            verifyInSafeArea("the wall's first card")
            compare(press(Qt.Key_Up), "layoutButton")
            verifyInSafeArea("the wall's layout button")
            browse.setVariant("native")
        }

        // Select on the custom bar's selected tab sends its page's stack back to the root page; the
        // focus stays on the tab, and Down goes back to the link that opened the wall.
        function test_theCustomBarsSelectedTabReturnsItsStackToTheRoot() {
            const screen = make()
            homeRows(screen)
            browse.setVariant("custom")
            tryVerify(() => findChild(screen, "customShell") !== null, patience)
            tryVerify(() => root.Window.activeFocusItem !== null && focused().startsWith("card_"), patience)
            compare(upToShowAll(findChild(screen, "row_1")), "showAll")
            keyClick(Qt.Key_Return)
            tryVerify(() => focused().startsWith("card_"), patience)
            const stack = focusedStack()
            compare(stack.depth, 2)
            compare(press(Qt.Key_Up), "layoutButton")
            compare(press(Qt.Key_Up), "tabButton1")
            keyClick(Qt.Key_Return)
            tryCompare(stack, "depth", 1, patience)
            compare(focused(), "tabButton1")
            compare(press(Qt.Key_Down), "showAll")
            shoot("custom-tab-back-at-root.png")
            browse.setVariant("native")
        }

        // Down from the custom bar's selected tab during its dwell goes back into its page as it was:
        // the focus moves on before 0.4 s, so the tab is not chosen again and its stack stays. Up and
        // Down come with no turn of the event loop between them, well within the dwell.
        function test_downFromTheCustomBarsSelectedTabKeepsItsStack() {
            const screen = make()
            homeRows(screen)
            browse.setVariant("custom")
            tryVerify(() => findChild(screen, "customShell") !== null, patience)
            tryVerify(() => root.Window.activeFocusItem !== null && focused().startsWith("card_"), patience)
            compare(upToShowAll(findChild(screen, "row_1")), "showAll")
            keyClick(Qt.Key_Return)
            tryVerify(() => focused().startsWith("card_"), patience)
            const stack = focusedStack()
            compare(stack.depth, 2)
            compare(press(Qt.Key_Up), "layoutButton")
            browse.clickAtOnce(root.Window.window, [Qt.Key_Up, Qt.Key_Down])
            compare(focused(), "layoutButton")
            wait(600) // the bound: past the 0.4 s dwell and the turn a return to the root would take
            compare(stack.depth, 2)
            compare(focused(), "layoutButton")
            compare(browse.selectedTab(), 1)
            browse.setVariant("native")
        }

        function test_bothShellsSwitchLiveKeepingTheTab() {
            const screen = make()
            homeRows(screen)
            browse.setVariant("custom")
            tryVerify(() => findChild(screen, "customShell") !== null, patience)
            tryVerify(() => findChild(screen, "card_trending-1-0") !== null, patience)
            tryVerify(() => root.Window.activeFocusItem !== null, patience)
            compare(browse.selectedTab(), 1)
            tryVerify(() => focused().startsWith("card_"), patience)
            shoot("home-rows-custom.png")
            // Menu at a page's root puts the focus on the selected tab's button, which shows titles.
            compare(press(Qt.Key_Escape), "tabButton1")
            shoot("custom-tabbar-focused.png")
            compare(press(Qt.Key_Down).startsWith("card_"), true)
            browse.setVariant("native")
            tryVerify(() => findChild(screen, "nativeShell") !== null, patience)
            tryVerify(() => focused() !== "", patience)
        }
    }
}
