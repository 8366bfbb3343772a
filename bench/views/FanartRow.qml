import QtQuick
import Tavio

// One home row of 200 titles, as the benchmark scrolls it: fanart cards (navigation cells) or the
// floor, flat-colour cards of the same size with the same title.
ListView {
    id: row

    required property var shows
    required property bool flat
    required property WatchedDataService history

    width: 1920
    height: 360
    orientation: ListView.Horizontal
    spacing: 40
    leftMargin: 60
    rightMargin: 60
    focus: true
    model: shows.length
    highlightMoveDuration: 120
    preferredHighlightBegin: 60
    preferredHighlightEnd: 60 + 409
    highlightRangeMode: ListView.ApplyRange

    delegate: Item {
        id: slot
        required property int index
        width: 409
        height: 300
        focus: ListView.isCurrentItem

        Loader {
            anchors.verticalCenter: parent.verticalCenter
            focus: true
            sourceComponent: row.flat ? flatCard : fanartCard
        }
        Component {
            id: fanartCard
            ShowNavigationCell { show: row.shows[slot.index]; history: row.history; focus: true }
        }
        Component {
            id: flatCard
            Rectangle {
                width: 409
                height: 230
                radius: 12
                color: Qt.hsla((slot.index * 37 % 360) / 360, 0.5, 0.4, 1)
                scale: slot.activeFocus ? 1.1 : 1.0
                Text {
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 20
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: row.shows[slot.index].title
                    color: "white"
                    font.pixelSize: 31
                }
            }
        }
    }
}
