import QtQuick
import QtTest
import QtQuick.Controls
import Tavio

// The login screen by remote alone: where the focus starts, where each key takes it, and that it is
// never lost, also across a failed login and its alert.
Item {
    id: root
    width: 1920
    height: 1080

    LoginScreenView {
        id: screen
        viewModel: testLoginModel
        focus: true
    }

    TestCase {
        name: "LoginScreen"
        when: windowShown

        function find(item, name) {
            if (!item) return null
            if (item.objectName === name) return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], name)
                if (found) return found
            }
            return null
        }
        property Item username: find(screen, "usernameField")
        property Item password: find(screen, "passwordField")
        property Item button: find(screen, "loginButton")

        function init() {
            username.text = ""
            password.text = ""
            username.forceActiveFocus()
        }

        function test_focusStartsInTheUserName() {
            verify(username.activeFocus)
        }

        // The two fields' texts (and their placeholders) start at the same x, and the fields are as
        // wide as each other.
        function test_fieldsLineUp() {
            compare(username.mapToItem(root, username.leftPadding, 0).x,
                    password.mapToItem(root, password.leftPadding, 0).x)
            compare(username.width, password.width)
            compare(username.mapToItem(root, 0, 0).x, password.mapToItem(root, 0, 0).x)
        }

        // Every key that means Select moves on in the form, as Return does.
        function test_selectMovesOnlyPastATypedName_data() {
            return [
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Enter", key: Qt.Key_Enter },
                { tag: "the remote's Select", key: Qt.Key_Select },
                { tag: "X's Select keysym, which has no key in Qt", keysym: 0xff60 },
            ]
        }
        function test_selectMovesOnlyPastATypedName(data) {
            const select = () => data.keysym ? nativeKeys.click(root.Window.window, data.keysym) : keyClick(data.key)
            select()
            verify(username.activeFocus)
            keyClick("j"); keyClick("a")
            compare(username.text, "ja")
            select()
            verify(password.activeFocus)
            compare(username.text, "ja")
            select() // even an empty password moves on
            verify(button.activeFocus)
            compare(password.text, "")
            select() // and the button logs in
            tryVerify(() => testLoginModel.errorMessage.length > 0, patience)
            const cancel = find(Overlay.overlay, "alertButton0")
            tryVerify(() => cancel && cancel.activeFocus, patience)
            keyClick(Qt.Key_Escape)
            tryVerify(() => button.activeFocus, patience)
        }

        function test_arrowsMoveThroughTheForm_data() {
            return [
                { tag: "down, down", keys: [Qt.Key_Down, Qt.Key_Down], focused: "loginButton" },
                { tag: "down past the end stays", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Down], focused: "loginButton" },
                { tag: "up at the top stays", keys: [Qt.Key_Up], focused: "usernameField" },
                { tag: "down, up", keys: [Qt.Key_Down, Qt.Key_Up], focused: "usernameField" },
                { tag: "menu keeps the focus", keys: [Qt.Key_Escape], focused: "usernameField" },
                { tag: "left and right on the button keep it", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Left, Qt.Key_Right, Qt.Key_Space], focused: "loginButton" },
            ]
        }
        function test_arrowsMoveThroughTheForm(data) {
            for (const key of data.keys) {
                keyClick(key)
                verify(screen.Window.activeFocusItem !== null)
            }
            compare(screen.Window.activeFocusItem.objectName, data.focused)
        }

        function test_spaceAndArrowsEditTheText() {
            keyClick("a"); keyClick(Qt.Key_Space); keyClick("b")
            keyClick(Qt.Key_Left)
            keyClick("c")
            compare(username.text, "a cb")
            verify(username.activeFocus)
        }

        function test_failedLoginShowsTheAlertAndGivesTheFocusBack() {
            keyClick("x")
            keyClick(Qt.Key_Return)
            keyClick("y")
            keyClick(Qt.Key_Return)
            verify(button.activeFocus)
            keyClick(Qt.Key_Return)
            tryVerify(() => testLoginModel.errorMessage.length > 0, patience)
            compare(testAppState.activityOverlayLoading, false)
            const cancel = find(Overlay.overlay, "alertButton0")
            tryVerify(() => cancel && cancel.activeFocus, patience)
            keyClick(Qt.Key_Escape)
            tryVerify(() => button.activeFocus, patience)
            compare(testLoginModel.errorMessage, "")
            compare(username.text, "x")
            compare(password.text, "y")
        }
    }
}
