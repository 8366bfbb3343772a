import QtQuick
import Tavio

// A picker row of a settings form: the label on the left, the options on the right with the chosen
// one filled green. While the row has the focus, Left and Right choose the option beside the chosen
// one (from none chosen: Right takes the first, Left the last) and emit chosen(value). A locked row
// shows its choice dimmed and never takes the focus.
//   SettingsOptionRow { text: "Show list type"; options: SettingOptions.layouts; value: config.layout
//                       onChosen: (value) => config.layout = value }
Rectangle {
    id: row

    property string text
    // [{value, title}], in the order shown
    property var options: []
    property string value
    property bool locked: false
    // The width the options may take at most.
    property int pickerWidth: 720
    signal chosen(string value)

    function indexOfValue() {
        for (let i = 0; i < options.length; ++i) {
            if (options[i].value === value)
                return i
        }
        return -1
    }
    function step(delta) {
        const at = indexOfValue()
        let next = at < 0 ? (delta > 0 ? 0 : options.length - 1) : at + delta
        if (next < 0 || next >= options.length || next === at)
            return
        row.chosen(options[next].value)
    }

    width: parent ? parent.width : 0
    height: 80
    radius: 14
    enabled: !locked
    activeFocusOnTab: !locked
    opacity: locked ? 0.55 : 1.0
    color: activeFocus ? Qt.rgba(1, 1, 1, 0.22) : Qt.rgba(1, 1, 1, 0.08)
    border.color: activeFocus ? "white" : "transparent"
    border.width: 3

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.right: picker.left
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        text: row.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "white"
        font.pixelSize: 30
    }
    Row {
        id: picker
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Repeater {
            model: row.options
            delegate: Rectangle {
                id: option
                required property var modelData
                readonly property bool isChosen: modelData.value === row.value
                objectName: "option_" + modelData.value
                width: Math.min(label.implicitWidth + 48, (row.pickerWidth - (row.options.length - 1) * 8) / row.options.length)
                height: 56
                radius: 10
                color: isChosen ? (row.activeFocus ? Theme.defaultGreen : Qt.rgba(1, 1, 1, 0.3)) : "transparent"

                Text {
                    id: label
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, option.width - 16)
                    elide: Text.ElideRight
                    text: option.modelData.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 28
                    font.weight: option.isChosen ? Font.DemiBold : Font.Normal
                }
                TapHandler { enabled: !row.locked; onTapped: row.chosen(option.modelData.value) }
            }
        }
    }

    Keys.onPressed: (event) => {
        const intent = Remote.intent(event.key)
        if (intent === Remote.Left) {
            row.step(-1)
            event.accepted = true
        } else if (intent === Remote.Right) {
            row.step(1)
            event.accepted = true
        } else if (intent === Remote.Select) {
            event.accepted = true
        }
    }
}
