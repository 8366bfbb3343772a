import QtQuick
import Tavio

// The scrolling body of a settings screen: rows and sections top to bottom. Up and Down move the
// focus to the previous or next focusable row (rows mark themselves with activeFocusOnTab), and the
// focused row is kept in view; the last row brings whatever follows it (a footnote, the version
// line) into view with it. At the top and bottom edges the keys go on to whatever holds the form
// (the tab bar takes Up from the settings tab), so the focus stays on a row or leaves it on purpose.
//   SettingsForm { anchors.fill: parent; SettingsRow { focus: true; text: "..." } SettingsSection { ... } }
FocusScope {
    id: form

    default property alias content: column.data
    property alias spacing: column.spacing
    property alias topPadding: column.topPadding
    property alias bottomPadding: column.bottomPadding
    // Room beside the rows inside the clip, so a focused row's lift keeps its rounded corners.
    readonly property int bleed: 60

    // The focusable rows in the order they are drawn.
    function rows() {
        const found = []
        const walk = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible || !child.enabled)
                    continue
                if (child.activeFocusOnTab)
                    found.push(child)
                else
                    walk(child)
            }
        }
        walk(column)
        return found
    }
    function move(step) {
        const list = rows()
        let at = -1
        for (let i = 0; i < list.length; ++i) {
            if (list[i].activeFocus)
                at = i
        }
        const next = at + step
        if (at < 0 || next < 0 || next >= list.length)
            return false
        list[next].forceActiveFocus()
        return true
    }
    function isWithin(item, ancestor) {
        for (let i = item; i; i = i.parent) {
            if (i === ancestor)
                return true
        }
        return false
    }
    function keepInView(item) {
        if (!item || flick.height <= 0)
            return
        const top = item.mapToItem(column, 0, 0).y
        const list = rows()
        const last = list.length > 0 && isWithin(item, list[list.length - 1])
        const margin = 60
        const bottom = last ? column.height : top + item.height + margin
        const maxY = Math.max(0, column.height - flick.height)
        if (top - margin < flick.contentY)
            flick.contentY = Math.max(0, top - margin)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(maxY, Math.max(0, top - margin), bottom - flick.height)
    }

    Flickable {
        id: flick
        x: -form.bleed
        width: form.width + 2 * form.bleed
        height: form.height
        contentWidth: width
        contentHeight: column.height
        interactive: false
        clip: true
        Behavior on contentY { NumberAnimation { duration: 150 } }

        Column {
            id: column
            x: form.bleed
            width: form.width
            spacing: 12
        }
    }

    Connections {
        target: form.Window.window
        function onActiveFocusItemChanged() {
            const item = form.Window.window ? form.Window.window.activeFocusItem : null
            if (item && form.activeFocus)
                form.keepInView(item)
        }
    }

    Keys.onPressed: (event) => {
        const intent = Remote.intent(event.key)
        if (intent === Remote.Up)
            event.accepted = form.move(-1)
        else if (intent === Remote.Down)
            event.accepted = form.move(1)
    }
}
