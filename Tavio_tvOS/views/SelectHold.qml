import QtQuick
import Tavio

// Select on a card: a click acts on its release; held for the long-press time it is a long press,
// which does that and nothing else, also when the key comes up. Remote lets no key repeat through
// and judges the hold by the events' own times: a release whose times say click is a click even when
// it comes after the long-press time (held back by Remote, or late on a busy machine), and a
// long press whose timer runs late is still one.
//   SelectHold { id: select; onClicked: ...; onLongPressed: ... }
//   Keys.onPressed: (event) => select.press(event)     Keys.onReleased: (event) => select.release(event)
Timer {
    id: hold

    signal clicked()
    signal longPressed()

    // The key of the press not yet decided; 0 when none is.
    property int key: 0

    // Remote may hold a release back: the timer waits for it too.
    interval: Remote.longPressInterval + Remote.releaseHoldBack
    onTriggered: {
        // A click that Remote still holds back comes first and decides.
        Remote.releaseHeldClick(hold.key)
        if (hold.key === 0)
            return
        hold.key = 0
        hold.longPressed()
    }

    // Forgets a press not yet decided: the card lost the focus, and its key-up goes elsewhere.
    function cancel() {
        hold.key = 0
        hold.stop()
    }

    // Both accept a Select and return whether they did.
    function press(event) {
        if (Remote.intent(event.key) !== Remote.Select)
            return false
        event.accepted = true
        hold.key = event.key
        hold.restart()
        return true
    }
    function release(event) {
        if (Remote.intent(event.key) !== Remote.Select)
            return false
        event.accepted = true
        if (hold.key === 0)
            return true // the press began elsewhere, or was already a long press
        hold.key = 0
        hold.stop()
        if (Remote.endsLongPress(event.key))
            hold.longPressed()
        else
            hold.clicked()
        return true
    }
}
