import QtQuick
import QtTest
import Tavio

// Select on a title's card and on an episode card, with the key events a busy X server delivers: a
// held key's repeats come as presses with no repeat flag. A click opens once; a long press opens the
// watched menu and nothing else (the menu ignores the held key); a new press picks in the menu.
Item {
    id: root
    width: 1920
    height: 1080

    // Each card below answers: menuOpen(), acted() (titles opened, episodes played), history() (what
    // the watch history holds for it) and cardHasFocus().
    Component {
        id: titleCard
        FocusScope {
            anchors.fill: parent
            focus: true
            ShowNavigationCell {
                id: cell
                x: 200
                y: 200
                focus: true
                show: views.show("held")
                history: views.history
            }
            SignalSpy { id: opened; target: cell; signalName: "selected" }
            function menuOpen() { return cell.menuOpen }
            function acted() { return opened.count }
            function history() { return views.progress("held") }
            function cardHasFocus() { return cell.activeFocus }
        }
    }
    Component {
        id: episodeCard
        FocusScope {
            anchors.fill: parent
            focus: true
            EpisodeView {
                id: episode
                x: 200
                y: 200
                focus: true
                index: 0
                title: "Pilot"
                numberLabel: "Episode 1"
                plot: ""
                dateText: ""
                fanartUrl: ""
                posterUrl: ""
                record: null
                hasRecord: false
                canMarkWatched: true
            }
            SignalSpy { id: played; target: episode; signalName: "pressed" }
            SignalSpy { id: watched; target: episode; signalName: "watchedRequested" }
            SignalSpy { id: removed; target: episode; signalName: "removeRequested" }
            function menuOpen() { return episode.menuOpen }
            function acted() { return played.count }
            function history() { return watched.count + "/" + removed.count }
            function cardHasFocus() { return episode.activeFocus }
        }
    }

    TestCase {
        name: "LongPress"
        when: windowShown

        function init() { views.clear() }

        function make(data) {
            if (data.progress !== undefined)
                views.record("held", data.progress)
            const card = createTemporaryObject(data.component, root)
            card.forceActiveFocus()
            verify(card.cardHasFocus())
            return card
        }
        function cards() {
            return [{tag: "title card", component: titleCard, after: 1},
                    {tag: "title card with a record", component: titleCard, progress: 0.4, after: -1},
                    {tag: "episode card", component: episodeCard, after: "1/0"}]
        }
        // Holds Select: the first press, then repeats with no flag until `until()` and `extra` more.
        function hold(until, extra) {
            keyPress(Qt.Key_Return)
            for (let i = 0; !until(); ++i) {
                verify(i < 250, "the long press did nothing")
                wait(40)
                keyPress(Qt.Key_Return)
            }
            for (let i = 0; i < extra; ++i) {
                wait(40)
                keyPress(Qt.Key_Return)
            }
        }

        function test_heldSelectOnlyOpensTheMenu_data() { return cards() }
        function test_heldSelectOnlyOpensTheMenu(data) {
            const card = make(data)
            const before = card.history()
            hold(() => card.menuOpen(), 8)
            keyRelease(Qt.Key_Return)
            wait(Remote.longPressInterval)
            verify(card.menuOpen())
            compare(card.history(), before)
            compare(card.acted(), 0)
            // A press that begins after the release picks the focused entry: "Remove the watch
            // history" with a record, else "Select as watched".
            keyClick(Qt.Key_Return)
            tryVerify(() => !card.menuOpen(), patience)
            compare(card.history(), data.after)
            compare(card.acted(), 0)
            tryVerify(() => card.cardHasFocus(), patience)
        }

        // Select held with the X server's own repeat, unflagged: after the box's repeat delay, every
        // 40 ms a release and a press with one timestamp. Whatever the delay, the hold is one long
        // press: the menu opens and nothing else, and the repeats go on without picking in it ("Remove
        // the watch history" has the focus with a record).
        function test_heldSelectRepeatedByTheServerOnlyOpensTheMenu_data() {
            const rows = []
            for (const card of cards()) {
                for (const delay of [250, 300, 400]) {
                    const row = Object.assign({}, card)
                    row.tag = card.tag + ", repeating after " + delay + " ms"
                    row.delay = delay
                    rows.push(row)
                }
            }
            return rows
        }
        function test_heldSelectRepeatedByTheServerOnlyOpensTheMenu(data) {
            const card = make(data)
            const before = card.history()
            const window = root.Window.window
            let at = 5000000
            views.serverKey(window, true, Qt.Key_Return, at)
            wait(data.delay) // the thumb rests on the key until the server repeats it
            at += data.delay
            for (let i = 0, extra = 0; extra < 8; ++i) {
                verify(i < 250, "the long press did nothing")
                views.serverKey(window, false, Qt.Key_Return, at)
                views.serverKey(window, true, Qt.Key_Return, at)
                compare(card.acted(), 0)
                if (card.menuOpen())
                    ++extra
                wait(40)
                at += 40
            }
            views.serverKey(window, false, Qt.Key_Return, at)
            wait(Remote.longPressInterval)
            verify(card.menuOpen())
            compare(card.history(), before)
            compare(card.acted(), 0)
            keyClick(Qt.Key_Return)
            tryVerify(() => !card.menuOpen(), patience)
            compare(card.history(), data.after)
            compare(card.acted(), 0)
            tryVerify(() => card.cardHasFocus(), patience)
        }

        // The machine was too busy to run the hold timer before the key came up: the times of the
        // press and the release still make it a long press.
        function test_aLongPressWhoseTimerRunsLate_data() { return cards() }
        function test_aLongPressWhoseTimerRunsLate(data) {
            const card = make(data)
            const before = card.history()
            keyPress(Qt.Key_Return)
            const until = Date.now() + Remote.longPressInterval + 200
            while (Date.now() < until) {} // no event is handled meanwhile
            keyRelease(Qt.Key_Return)
            verify(card.menuOpen())
            wait(Remote.longPressInterval)
            compare(card.acted(), 0)
            compare(card.history(), before)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !card.menuOpen(), patience)
            tryVerify(() => card.cardHasFocus(), patience)
            compare(card.history(), before)
        }

        // Select pressed and let go by the X server with nothing after it, so the remote holds the
        // release back a moment: the events' times decide, not when the release reaches the card. Up
        // to the long-press time it is a click, then a long press, which opens the menu and nothing
        // else.
        function test_serverPressAndReleaseDecideByTheirTimes_data() {
            const rows = []
            for (const card of cards()) {
                for (const held of [300, 470, 490, 560]) {
                    const row = Object.assign({}, card)
                    row.tag = card.tag + ", let go after " + held + " ms"
                    row.held = held
                    rows.push(row)
                }
            }
            return rows
        }
        function test_serverPressAndReleaseDecideByTheirTimes(data) {
            const window = root.Window.window
            const longPress = data.held >= Remote.longPressInterval
            // A click row says something only when its release left the test before the hold timer
            // could run out (a coarse timer may run up to 5 % early). A machine that stalled the
            // test itself past that point decided nothing either way: that try is set aside.
            const decidable = 0.95 * (Remote.longPressInterval + Remote.releaseHoldBack)
            for (let attempt = 1; ; ++attempt) {
                const card = make(data)
                const before = card.history()
                const at = 7000000 + 10000 * attempt
                const start = Date.now()
                views.serverKey(window, true, Qt.Key_Return, at)
                wait(data.held) // the thumb rests on the key
                const late = !longPress && Date.now() - start >= decidable
                views.serverKey(window, false, Qt.Key_Return, at + data.held)
                if (late && attempt < 20) {
                    tryVerify(() => card.menuOpen() || card.acted() === 1, patience)
                    if (card.menuOpen())
                        keyClick(Qt.Key_Escape)
                    tryVerify(() => !card.menuOpen(), patience)
                    card.destroy()
                    views.clear()
                    continue
                }
                if (longPress)
                    tryVerify(() => card.menuOpen(), patience)
                else
                    tryVerify(() => card.acted() === 1, patience)
                wait(Remote.releaseHoldBack + 100) // the held-back release has no event of its own to wait on
                compare(card.menuOpen(), longPress)
                compare(card.acted(), longPress ? 0 : 1)
                compare(card.history(), before)
                if (longPress) {
                    keyClick(Qt.Key_Escape)
                    tryVerify(() => !card.menuOpen(), patience)
                    tryVerify(() => card.cardHasFocus(), patience)
                }
                return
            }
        }

        // A notice takes the focus while Select is down on a card: that press is forgotten. No long
        // press follows, and a key-up that reaches the card once the focus is back (the notice closed
        // on a press) does not open it either.
        function test_aPressWhoseCardLosesTheFocusIsForgotten_data() { return cards() }
        function test_aPressWhoseCardLosesTheFocusIsForgotten(data) {
            const card = make(data)
            const before = card.history()
            keyPress(Qt.Key_Return)
            const notice = createTemporaryQmlObject("import QtQuick; Item { focus: true }", root)
            notice.forceActiveFocus()
            verify(!card.cardHasFocus())
            card.forceActiveFocus()
            keyRelease(Qt.Key_Return)
            compare(card.acted(), 0)
            wait(Remote.longPressInterval + Remote.releaseHoldBack + 100) // a hold timer left running would fire by now
            verify(!card.menuOpen())
            compare(card.acted(), 0)
            keyClick(Qt.Key_Return)
            compare(card.acted(), 1)
            compare(card.history(), before)
        }

        function test_aClickActsOnce_data() { return cards() }
        function test_aClickActsOnce(data) {
            const card = make(data)
            const before = card.history()
            keyClick(Qt.Key_Return)
            compare(card.acted(), 1)
            keyPress(Qt.Key_Return)
            wait(Remote.longPressInterval / 3)
            keyRelease(Qt.Key_Return)
            compare(card.acted(), 2)
            wait(Remote.longPressInterval)
            verify(!card.menuOpen())
            compare(card.history(), before)
        }
    }
}
