import QtQuick
import Tavio

// The Play button of a title page: a label that says what a press will do for `item` (a
// playButtonItem; null: disabled, "Disabled") and a centred line of context under it. Select calls
// `tapped` once per press; it keeps following the item's watch record.
//   PlayButtonView { item: viewModel.playItem; onTapped: viewModel.play() }
FocusScope {
    id: root

    property var item: null
    signal tapped()

    readonly property alias label: model.label
    readonly property alias subtitle: model.subtitle
    // False while there is nothing to play: the button is disabled then.
    readonly property bool canTakeFocus: model.enabled

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight
    activeFocusOnTab: model.enabled

    PlayButtonModel {
        id: model
        item: root.item
    }

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 16

        Rectangle {
            id: button
            anchors.horizontalCenter: parent.horizontalCenter
            focus: true
            enabled: model.enabled
            width: Math.max(230, content.implicitWidth) + 2 * 40
            height: 60 + 2 * 12
            radius: 12
            color: button.activeFocus ? "white" : Qt.rgba(1, 1, 1, model.enabled ? 0.18 : 0.08)
            scale: button.activeFocus ? 1.1 : 1.0
            Behavior on scale { NumberAnimation { duration: 150 } }

            Row {
                id: content
                anchors.centerIn: parent
                spacing: 14
                Text {
                    width: 28
                    height: 28
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u25B6"
                    font.pixelSize: 26
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: title.color
                }
                Text {
                    id: title
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.label
                    textFormat: Text.PlainText
                    font.pixelSize: 31
                    font.weight: Font.Medium
                    color: button.activeFocus ? "#1c1c1e" : Qt.rgba(1, 1, 1, model.enabled ? 0.9 : 0.4)
                }
            }

            Keys.onPressed: (event) => {
                if (Remote.intent(event.key) === Remote.Select) {
                    event.accepted = true
                    if (model.enabled)
                        root.tapped()
                }
            }
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: model.hasSubtitle
            text: model.subtitle
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 29
            color: Qt.rgba(1, 1, 1, 0.75)
        }
    }
}
