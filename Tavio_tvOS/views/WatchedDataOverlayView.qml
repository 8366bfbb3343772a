import QtQuick
import Tavio

// The watch state laid over a card: the badge in the top leading corner and, while the card has
// focus and the record is unfinished, a progress bar along the bottom. Fills the card.
//   WatchedDataOverlayView { anchors.fill: card; record: model.record; isFocused: card.activeFocus }
Item {
    id: root

    property WatchedEntity record
    property bool isFocused: false
    readonly property bool showsBar: record !== null && WatchedMarks.showsProgressBar(isFocused, record.isWatched)

    IsWatchedIconView {
        anchors.left: parent.left
        anchors.top: parent.top
        isWatched: root.record !== null && root.record.isWatched
    }
    WatchedProgressBarView {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 8 // below the title written over the card
        visible: root.showsBar
        progress: root.record !== null ? root.record.progress : 0
    }
}
