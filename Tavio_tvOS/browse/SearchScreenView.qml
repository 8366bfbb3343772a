import QtQuick
import QtQuick.Controls
import Tavio

// The search tab: the search field with the remote's keyboard under it (letters with those of Czech
// and Slovak, digits, space, delete), and the results as a wall below. A keyboard types into the
// search wherever the focus is on the screen or on the tab bar above it (letters, digits, space,
// Backspace); its arrows, Return and Escape still move, select and go back. Focus starts on the field,
// where Down from the tab bar lands; Up and Down move between field, keyboard and results.
FocusScope {
    id: screen

    required property SearchScreenViewModel viewModel

    width: 1920
    height: 980
    focus: true

    function type(text) { screen.viewModel.searchText = screen.viewModel.searchText + text }
    function deleteLast() {
        const text = screen.viewModel.searchText
        screen.viewModel.searchText = text.substring(0, text.length - 1)
    }

    // Types a typed key (a character or Backspace) into the search and accepts it; the tab bar hands
    // over the keys it leaves unused while this screen is shown. Whether the key was one.
    function takeTyping(event) {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return false
        if (event.key === Qt.Key_Backspace) {
            event.accepted = true
            screen.deleteLast()
        } else if (event.text.length > 0 && event.text.charCodeAt(0) >= 32 && event.text.charCodeAt(0) !== 127) {
            event.accepted = true
            screen.type(event.text)
        }
        return event.accepted
    }

    // Typed keys the focused keys or results leave unused (the field takes its own).
    Keys.onPressed: (event) => screen.takeTyping(event)

    Column {
        id: top
        width: parent.width
        topPadding: 30
        spacing: 20

        TextField {
            id: field
            objectName: "searchField"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 1100
            focus: true
            text: screen.viewModel.searchText
            onTextEdited: screen.viewModel.searchText = text
            placeholderText: ""
            font.pixelSize: 34
            color: "white"
            selectionColor: Theme.defaultGreen
            leftPadding: 64
            rightPadding: 24
            topPadding: 16
            bottomPadding: 16
            background: Rectangle {
                radius: 12
                color: field.activeFocus ? "#2c3440" : "#1a2028"
                border.color: field.activeFocus ? "white" : "#56606e"
                border.width: field.activeFocus ? 3 : 1
                SymbolIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "magnifyingglass"
                    color: "#a0a8b4"
                }
            }
            Keys.onPressed: (event) => {
                if (Remote.intent(event.key) === Remote.Down) {
                    event.accepted = true
                    keyboard.forceActiveFocus()
                }
            }
        }

        SearchKeyboard {
            id: keyboard
            objectName: "searchKeyboard"
            width: parent.width
            onTyped: (character) => screen.type(character)
            onDeleted: screen.deleteLast()
            Keys.onPressed: (event) => {
                const intent = Remote.intent(event.key)
                if (intent === Remote.Up) {
                    event.accepted = true
                    field.forceActiveFocus()
                } else if (intent === Remote.Down) {
                    event.accepted = true
                    results.forceActiveFocus()
                }
            }
        }
    }

    ShowWallScreen {
        id: results
        objectName: "results"
        anchors.top: top.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        width: parent.width
        viewModel: screen.viewModel.wall
        focus: false // the field has it first
        // Up from the wall's top goes back to the keyboard.
        Keys.onPressed: (event) => {
            if (Remote.intent(event.key) === Remote.Up) {
                event.accepted = true
                keyboard.forceActiveFocus()
            }
        }
    }
}
