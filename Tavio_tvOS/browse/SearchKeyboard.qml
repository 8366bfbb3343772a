import QtQuick
import Tavio

// The keyboard of the search for the remote, all of it on screen inside the safe area: the letters
// a–z, the accented letters of Czech and Slovak, and the digits with space and delete. Left and
// Right walk a row; Up and Down move to the nearest key of the row above or below, and past the
// first or last row the keys go on to whatever holds the keyboard. Select types the focused key.
//   SearchKeyboard { onTyped: (character) => ...; onDeleted: ... }
FocusScope {
    id: keyboard

    signal typed(string character)
    signal deleted()

    readonly property var rows: ["abcdefghijklmnopqrstuvwxyz".split(""), "áäčďéěíĺľňóôŕřšťúůýž".split(""),
        "0123456789".split("").concat(["space", "delete"])]
    property int row: 0
    property int column: 0
    readonly property string currentKey: rows[row][column]

    readonly property int keySize: 58
    readonly property int spacing: 6

    implicitHeight: grid.implicitHeight

    function keyWidth(key) {
        return key === "space" ? 4 * keySize : key === "delete" ? 2 * keySize : keySize
    }
    // The key of `toRow` whose centre is nearest to the focused key's.
    function moveToRow(toRow) {
        const from = keys.itemAt(row).keyAt(column)
        const centre = from.mapToItem(keyboard, from.width / 2, 0).x
        const target = keys.itemAt(toRow)
        let best = 0
        let distance = Infinity
        for (let i = 0; i < rows[toRow].length; ++i) {
            const key = target.keyAt(i)
            const d = Math.abs(key.mapToItem(keyboard, key.width / 2, 0).x - centre)
            if (d < distance) {
                distance = d
                best = i
            }
        }
        row = toRow
        column = best
    }

    Column {
        id: grid
        objectName: "keys"
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: keyboard.spacing + 4
        focus: true
        activeFocusOnTab: true

        Repeater {
            id: keys
            model: keyboard.rows.length
            delegate: Row {
                id: keyRow
                required property int index
                function keyAt(i) { return keyRepeater.itemAt(i) }
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: keyboard.spacing

                Repeater {
                    id: keyRepeater
                    model: keyboard.rows[keyRow.index]
                    delegate: Rectangle {
                        id: key
                        required property int index
                        required property string modelData
                        readonly property bool focused: grid.activeFocus && keyboard.row === keyRow.index
                                                        && keyboard.column === index
                        objectName: "key_" + modelData
                        width: keyboard.keyWidth(modelData)
                        height: keyboard.keySize
                        radius: 10
                        color: focused ? "white" : Qt.rgba(1, 1, 1, 0.08)
                        scale: focused ? 1.15 : 1
                        z: focused ? 1 : 0
                        Text {
                            anchors.centerIn: parent
                            text: key.modelData === "delete" ? "⌫" : key.modelData
                            textFormat: Text.PlainText
                            color: key.focused ? "black" : "white"
                            font.pixelSize: key.modelData === "space" ? 26 : 32
                        }
                    }
                }
            }
        }

        Keys.onPressed: (event) => {
            switch (Remote.intent(event.key)) {
            case Remote.Left:
                if (keyboard.column > 0)
                    keyboard.column -= 1
                event.accepted = true
                break
            case Remote.Right:
                if (keyboard.column < keyboard.rows[keyboard.row].length - 1)
                    keyboard.column += 1
                event.accepted = true
                break
            case Remote.Up:
                if (keyboard.row > 0) {
                    keyboard.moveToRow(keyboard.row - 1)
                    event.accepted = true
                }
                break
            case Remote.Down:
                if (keyboard.row < keyboard.rows.length - 1) {
                    keyboard.moveToRow(keyboard.row + 1)
                    event.accepted = true
                }
                break
            case Remote.Select:
                event.accepted = true
                if (keyboard.currentKey === "delete")
                    keyboard.deleted()
                else
                    keyboard.typed(keyboard.currentKey === "space" ? " " : keyboard.currentKey)
                break
            default:
                break
            }
        }
    }
}
