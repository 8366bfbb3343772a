import QtQuick
import QtTest
import Tavio

// The shared error alert: opens on a message, takes the focus, gives it back when closed.
Item {
    id: root
    width: 1920
    height: 1080

    property string errorMessage: ""
    property int dismissals: 0

    Rectangle {
        id: field
        objectName: "field"
        width: 200; height: 60
        focus: true
    }

    ErrorAlert {
        id: alert
        message: root.errorMessage
        onDismissed: { root.dismissals += 1; root.errorMessage = "" }
    }

    TestCase {
        name: "ErrorAlert"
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

        function init() {
            root.dismissals = 0
            field.forceActiveFocus()
        }

        function test_showsTheMessageAndGivesFocusBack_data() {
            return [ { tag: "return", key: Qt.Key_Return }, { tag: "escape is menu", key: Qt.Key_Escape } ]
        }
        function test_showsTheMessageAndGivesFocusBack(data) {
            verify(field.activeFocus)
            root.errorMessage = "We dont have your credentials to login."
            tryCompare(alert, "opened", true, patience)
            const message = findChild(alert.contentItem, "alertMessage")
            compare(message.text, "We dont have your credentials to login.")
            compare(findChild(alert.contentItem, "alertTitle").text, "Error Occured")
            const cancel = findChild(alert.contentItem, "alertButton0")
            verify(cancel.activeFocus)
            keyClick(Qt.Key_Down)
            verify(cancel.activeFocus)
            keyClick(data.key)
            tryCompare(alert, "visible", false, patience)
            compare(root.dismissals, 1)
            compare(root.errorMessage, "")
            verify(field.activeFocus)
        }
    }
}
