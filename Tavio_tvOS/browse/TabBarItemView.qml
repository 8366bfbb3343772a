import QtQuick
import Tavio

// One button of the custom tab bar: the tab's symbol and, while the row has the focus, its title.
// Focus and selection show only through the colour: green when neither, white when selected, white
// at half strength when focused but not selected. Pressing it, or keeping the focus on it for
// 0.4 s (the dwell), runs `tapped`; the dwell starts only when the focus arrives.
//   TabBarItemView { item: 1; symbol: "film"; title: "Movies"; isSelected: true; onTapped: ... }
FocusScope {
    id: button

    property int item
    property string symbol
    property string title
    property bool isSelected
    property bool isTitleVisible
    readonly property bool isFocused: activeFocus
    readonly property color contentColor: isFocused ? (isSelected ? "white" : Qt.rgba(1, 1, 1, 0.5))
                                                    : (isSelected ? "white" : Theme.defaultGreen)
    readonly property alias dwellRunning: dwell.running

    signal tapped()

    implicitWidth: Math.max(200, label.implicitWidth + 40)
    implicitHeight: 80
    activeFocusOnTab: true

    onIsFocusedChanged: isFocused ? dwell.restart() : dwell.stop()

    Timer {
        id: dwell
        interval: 400
        onTriggered: Qt.callLater(button.tapped)
    }

    Row {
        id: label
        anchors.centerIn: parent
        spacing: 12

        Item {
            width: 30
            height: 30
            anchors.verticalCenter: parent.verticalCenter
            SymbolIcon {
                anchors.fill: parent
                visible: button.symbol !== "trakt"
                symbol: button.symbol
                color: button.contentColor
            }
            Image {
                anchors.fill: parent
                visible: button.symbol === "trakt"
                source: visible ? Theme.image("trakt") : ""
                sourceSize: Qt.size(60, 60)
                fillMode: Image.PreserveAspectFit
                opacity: button.isFocused && !button.isSelected ? 0.5 : 1
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.isTitleVisible
            text: button.title
            textFormat: Text.PlainText
            color: button.contentColor
            font.pixelSize: 24
            font.weight: Font.Medium
        }
    }

    Keys.onPressed: (event) => {
        if (Remote.intent(event.key) === Remote.Select) {
            event.accepted = true
            button.tapped()
        }
    }
}
