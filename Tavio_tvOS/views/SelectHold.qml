import QtQuick
import Tavio

// Select on a card: a click acts on its release; held for the long-press time it is a long press,
// which does that and nothing else, also when the key comes up. Remote lets no key repeat through
// and judges the hold by the events' own times when this timer runs late on a busy machine.
//   SelectHold { id: select; onClicked: ...; onLongPressed: ... }
//   Keys.onPressed: (event) => select.press(event)     Keys.onReleased: (event) => select.release(event)
Timer {
    id: hold

    signal clicked()
    signal longPressed()

    interval: Remote.longPressInterval
    onTriggered: hold.longPressed()

    // Both accept a Select and return whether they did.
    function press(event) {
        if (Remote.intent(event.key) !== Remote.Select)
            return false
        event.accepted = true
        hold.restart()
        return true
    }
    function release(event) {
        if (Remote.intent(event.key) !== Remote.Select)
            return false
        event.accepted = true
        if (!hold.running)
            return true // the press began elsewhere, or was already a long press
        hold.stop()
        if (Remote.endsLongPress(event.key))
            hold.longPressed()
        else
            hold.clicked()
        return true
    }
}
