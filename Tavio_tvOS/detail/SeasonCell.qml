import QtQuick
import Tavio

// One season of a TV show: its title (white for the selected season, gray for the others) on up to
// two lines over its poster card with the season's watch mark; the focused card's lift stays clear
// of the title. Select selects the season.
FocusScope {
    id: root

    required property int index
    required property string title
    required property url posterUrl
    required property QtObject record
    required property bool isSelected
    signal pressed()

    width: 240 + 2 * 20
    height: column.height

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 30

        OutsideText {
            id: title
            objectName: "seasonTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240
            // Two lines' room for every card, the text at its foot, so the posters stay in line.
            height: Math.ceil(fontMetrics.lineSpacing) * 2
            verticalAlignment: Text.AlignBottom
            wrapMode: Text.Wrap
            maximumLineCount: 2
            text: root.title
            color: root.isSelected ? "white" : "#8e8e93"
            font.pixelSize: 29
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            FontMetrics {
                id: fontMetrics
                font: title.font
            }
        }
        Item {
            id: card
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240
            height: 360
            focus: true
            scale: activeFocus ? 1.1 : 1.0
            z: activeFocus ? 1 : 0
            Behavior on scale { NumberAnimation { duration: 150 } }

            PosterView {
                anchors.fill: parent
                url: root.posterUrl
            }
            WatchedDataOverlayView {
                anchors.fill: parent
                visible: root.record !== null
                record: root.record
                isFocused: card.activeFocus
            }
            Rectangle { // focus outline
                anchors.fill: parent
                anchors.margins: -5
                radius: Theme.sizes.posterCornerRadius + 5
                color: "transparent"
                border.width: 4
                border.color: "white"
                visible: card.activeFocus
            }
            Keys.onPressed: (event) => {
                if (Remote.intent(event.key) !== Remote.Select)
                    return
                event.accepted = true
                root.pressed()
            }
        }
    }
}
