import QtQuick
import Tavio

// One episode card: the episode's artwork with its watch mark, then its number, title, plot and
// premiere date. Select plays the episode; holding Select (or the context-menu key) opens its menu:
// "Remove the watch history" (only with a record), "Select as watched" (unless already watched),
// "Cancel". The focus comes back to the card after the menu.
FocusScope {
    id: root

    required property int index
    required property string title
    required property string numberLabel
    required property string plot
    required property string dateText
    required property url fanartUrl
    required property url posterUrl
    required property QtObject record
    required property bool hasRecord
    required property bool canMarkWatched
    readonly property bool menuOpen: menuLoader.item !== null && menuLoader.item.opened

    signal pressed()
    signal removeRequested()
    signal watchedRequested()

    width: 409
    height: card.height + texts.height

    Item {
        id: card
        width: 409
        height: 230
        focus: true
        scale: activeFocus ? 1.1 : 1.0
        z: activeFocus ? 1 : 0
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

        HorizontalFanartView {
            anchors.fill: parent
            fanart: root.fanartUrl
            poster: root.posterUrl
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
            radius: Theme.sizes.landscapeCornerRadius + 5
            color: "transparent"
            border.width: 4
            border.color: "white"
            visible: card.activeFocus
        }

        SelectHold {
            id: selectHold
            onClicked: root.pressed()
            onLongPressed: root.openMenu()
        }
        onActiveFocusChanged: if (!activeFocus) selectHold.cancel()
        Keys.onPressed: (event) => {
            if (!selectHold.press(event) && Remote.intent(event.key) === Remote.ContextMenu) {
                event.accepted = true
                root.openMenu()
            }
        }
        Keys.onReleased: (event) => selectHold.release(event)
    }

    Column {
        id: texts
        anchors.top: card.bottom
        width: 409
        spacing: 8
        topPadding: 5 + 20

        Text {
            text: root.numberLabel
            textFormat: Text.PlainText
            color: "#8e8e93"
            font.pixelSize: 23
            font.weight: Font.DemiBold
        }
        OutsideText {
            width: parent.width
            text: root.title
            color: "white"
            font.pixelSize: 27
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        OutsideText {
            width: parent.width
            text: root.plot
            color: "#8e8e93"
            font.pixelSize: 22
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: root.dateText.length > 0
            topPadding: 10
            text: root.dateText
            textFormat: Text.PlainText
            color: Qt.rgba(0.56, 0.56, 0.58, 0.8)
            font.pixelSize: 23
            horizontalAlignment: Text.AlignRight
        }
    }

    // Built only while open.
    Loader {
        id: menuLoader
        active: false
        sourceComponent: ShowContextMenu {
            canRemove: root.hasRecord
            canMarkWatched: root.canMarkWatched
            onRemoveRequested: root.removeRequested()
            onWatchedRequested: root.watchedRequested()
            onClosed: {
                card.forceActiveFocus()
                Qt.callLater(() => { menuLoader.active = false })
            }
        }
    }

    function openMenu() {
        menuLoader.active = true
        menuLoader.item.open()
    }
}
