import QtQuick
import QtTest
import Tavio

// The custom tab bar by remote: the 0.4 s dwell, pressing the selected tab, the colours of focus and
// selection, titles only while the row has the focus, and the manager's focus request.
Item {
    id: root
    width: 1920
    height: 400

    Component {
        id: shellComponent
        FocusScope {
            id: shell
            property alias bar: bar
            property alias outside: outside
            property var screenModel: browse.tabScreenModel()
            width: 1920
            height: 400
            focus: true
            TabBarView {
                id: bar
                width: parent.width
                model: shell.screenModel.makeTabBarView(shell)
            }
            FocusScope {
                id: outside
                objectName: "outside"
                y: 200
                width: 200
                height: 100
                focus: true
            }
        }
    }

    TestCase {
        name: "CustomTabBar"
        when: windowShown

        function init() { browse.reset() }

        function button(shell, item) { return findChild(shell.bar, "tabButton" + item) }
        function make() {
            const shell = createTemporaryObject(shellComponent, root)
            shell.forceActiveFocus()
            return shell
        }

        // The tabs whose dwell ran out (or that were pressed), in order, from now on.
        function recordTaps(shell) {
            const taps = []
            for (const item of [0, 1, 2, 3, 4, 5]) {
                const b = button(shell, item)
                if (b)
                    b.tapped.connect(() => taps.push(item))
            }
            return taps
        }
        // The selection at the moment a button's dwell runs out, before its tap is handled, and how
        // long after this call that was (ms). A timer may end up to 5 % early, never more.
        function selectionWhenTheDwellEnds(b) {
            const seen = {selection: -1, after: -1}
            const start = Date.now()
            b.dwellRunningChanged.connect(() => {
                if (!b.dwellRunning && seen.selection < 0) {
                    seen.selection = browse.selectedTab()
                    seen.after = Date.now() - start
                }
            })
            return seen
        }

        function test_dwellSelectsOnlyWhereTheFocusRests() {
            const shell = make()
            const taps = recordTaps(shell)
            button(shell, 1).forceActiveFocus() // movies, the selected tab: starts no change
            tryVerify(() => taps.length === 1, patience)
            compare(browse.selectedTab(), 1)
            // Presses one after another, each before the focused tab's dwell can run out.
            keyClick(Qt.Key_Right) // TV shows
            keyClick(Qt.Key_Right) // concerts
            keyClick(Qt.Key_Left)  // TV shows again
            keyClick(Qt.Key_Left)  // movies
            const atTheEnd = selectionWhenTheDwellEnds(button(shell, 0))
            keyClick(Qt.Key_Left)  // search: rests here
            verify(button(shell, 0).activeFocus && button(shell, 0).dwellRunning)
            compare(browse.selectedTab(), 1)
            tryVerify(() => browse.selectedTab() === 0, patience) // once the dwell is over
            compare(atTheEnd.selection, 1)
            verify(atTheEnd.after >= 380, atTheEnd.after)
            compare(taps, [1, 0]) // the tabs passed over were never chosen
        }

        function test_restingSelectsAndTheRowFollows() {
            const shell = make()
            const atTheEnd = selectionWhenTheDwellEnds(button(shell, 2))
            button(shell, 2).forceActiveFocus()
            verify(button(shell, 2).dwellRunning)
            compare(browse.selectedTab(), 1)
            tryVerify(() => browse.selectedTab() === 2, patience)
            compare(atTheEnd.selection, 1)
            verify(atTheEnd.after >= 380, atTheEnd.after)
            tryCompare(shell.bar.model, "selectedItem", 2, patience)
            verify(button(shell, 2).isSelected && !button(shell, 1).isSelected)
        }

        function test_pressingTheSelectedTabReturnsItsPageToTheRoot() {
            const shell = make()
            const controller = shell.screenModel.makeTabBarViewController(shell)
            controller.viewDidLoad()
            const pops = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: 'popToRoot' }", shell)
            pops.target = controller
            button(shell, 1).forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(pops, "count", 1, patience)
            compare(pops.signalArguments[0][0], true)
            compare(browse.selectedTab(), 1)
        }

        function test_coloursShowFocusAndSelection() {
            const shell = make()
            compare(button(shell, 0).contentColor, Theme.defaultGreen) // neither
            compare(button(shell, 1).contentColor, Qt.color("white"))   // selected
            button(shell, 0).forceActiveFocus()
            tryCompare(button(shell, 0), "contentColor", Qt.rgba(1, 1, 1, 0.5), patience) // focused only
            button(shell, 1).forceActiveFocus()
            tryCompare(button(shell, 1), "contentColor", Qt.color("white"), patience)         // both
        }

        function test_titlesShowOnlyWhileTheRowHasTheFocus() {
            const shell = make()
            verify(!button(shell, 1).isTitleVisible)
            button(shell, 3).forceActiveFocus()
            verify(button(shell, 1).isTitleVisible && button(shell, 3).isTitleVisible)
            verify(!button(shell, 5).isTitleVisible) // settings never
            shell.outside.forceActiveFocus()
            verify(!button(shell, 1).isTitleVisible)
        }

        function test_focusRequestLandsOnTheSelectedTab() {
            const shell = make()
            shell.outside.forceActiveFocus()
            Notifications.post("force-focus-tabbar")
            verify(button(shell, 1).activeFocus)
            // Focus entering the row by other means lands on the selected tab too.
            shell.outside.forceActiveFocus()
            shell.bar.forceActiveFocus()
            verify(button(shell, 1).activeFocus)
            // Right at the last tab reaches settings, after the divider.
            button(shell, 3).forceActiveFocus()
            keyClick(Qt.Key_Right)
            verify(button(shell, 5).activeFocus)
        }
    }
}
