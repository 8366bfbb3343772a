import QtQuick
import QtQuick.Controls
import Tavio

// A text field of the login form: large type, plain text, a clear outline while it has the focus.
// Takes input from the keyboard and from any input method Qt offers (an on-screen keyboard too).
TextField {
    id: field

    // The user-name field keeps the default padding; the password field has none above and below
    // beyond the text's. Both start their text at the same x.
    property bool padded: true

    font.pixelSize: 32
    color: "white"
    placeholderTextColor: "#a0a8b4"
    selectionColor: Theme.defaultGreen
    selectedTextColor: "white"
    leftPadding: 24
    rightPadding: 24
    topPadding: padded ? 18 : 12
    bottomPadding: padded ? 18 : 12
    selectByMouse: true

    background: Rectangle {
        radius: 10
        color: field.activeFocus ? "#2c3440" : "#cc1a2028"
        border.color: field.activeFocus ? "white" : "#56606e"
        border.width: field.activeFocus ? 3 : 1
    }
}
