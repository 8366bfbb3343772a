import QtQuick
import QtQuick.Controls
import QtTest
import Tavio

// An alert whose message is outside text of any length (the release notes of the update notice):
// it stays on the screen with its button reachable, and the remote scrolls a long message.
Item {
    id: root
    width: 1920
    height: 1080

    Rectangle {
        id: field
        width: 200; height: 60
        focus: true
    }

    AlertDialog {
        id: alert
        title: "New version"
        buttonTitles: ["Continue"]
    }

    TestCase {
        name: "AlertDialog"
        when: windowShown

        function findChild(item, name) {
            if (!item) return null
            if (item.objectName === name) return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findChild(item.children[i], name)
                if (found) return found
            }
            return null
        }
        function releaseNotes(lines) {
            let text = "You are running version 2.3.1. Version 2.4.0 is available."
            for (let i = 1; i <= lines; ++i)
                text += "\n- Change number " + i + " of this release, described in one line of the notes"
            return text
        }
        function topOf(item) { return item.mapToItem(null, 0, 0).y }
        function bottomOf(item) { return item.mapToItem(null, 0, item.height).y }

        function cleanup() {
            alert.close()
            tryCompare(alert, "visible", false, patience)
        }

        function test_longMessageStaysOnScreenAndScrolls_data() {
            return [ { tag: "short", lines: 1 }, { tag: "long", lines: 60 } ]
        }
        function test_longMessageStaysOnScreenAndScrolls(data) {
            field.forceActiveFocus()
            alert.message = releaseNotes(data.lines)
            alert.show()
            tryCompare(alert, "opened", true, patience)
            waitForItemPolished(alert.contentItem) // the column has laid out the message
            const title = findChild(alert.contentItem, "alertTitle")
            const button = findChild(alert.contentItem, "alertButton0")
            verify(topOf(title) >= 0, "title above the screen: " + topOf(title))
            verify(bottomOf(button) <= root.height, "button below the screen: " + bottomOf(button))
            verify(button.activeFocus)
            const message = findChild(alert.contentItem, "alertMessage")
            const before = topOf(message)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            const after = topOf(message)
            if (data.lines > 1)
                verify(after < before, "a long message scrolls with Down")
            else
                compare(after, before)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            compare(topOf(message), before)
            verify(button.activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(alert, "visible", false, patience)
            verify(field.activeFocus)
        }
    }
}
