import QtQuick
import QtQuick.Controls
import Tavio

// The watched menu of a title's card, modal over the screen: "Remove the watch history" (only
// while there is a record), "Select as watched", "Cancel". Up/Down move, Select picks, Menu closes.
//   ShowContextMenu { canRemove: hasRecord; onRemoveRequested: ...; onWatchedRequested: ... }
// `canMarkWatched: false` disables "Select as watched" (an episode already watched).
Popup {
    id: root

    property bool canRemove: false
    property bool canMarkWatched: true
    signal removeRequested()
    signal watchedRequested()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    dim: true
    padding: 24
    closePolicy: Popup.NoAutoClose
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }

    background: Rectangle {
        radius: 20
        color: Qt.rgba(0.17, 0.17, 0.19, 0.97)
    }

    onOpened: (canRemove ? removeEntry : canMarkWatched ? watchedEntry : cancelEntry).forceActiveFocus()

    contentItem: Column {
        spacing: 12

        ShowContextMenuEntry {
            id: removeEntry
            text: Texts.text("Remove the watch history")
            destructive: true
            enabled: root.canRemove
            KeyNavigation.down: watchedEntry
            onPicked: { root.close(); root.removeRequested() }
            onBack: root.close()
        }
        ShowContextMenuEntry {
            id: watchedEntry
            text: Texts.text("Select as watched")
            enabled: root.canMarkWatched
            KeyNavigation.up: root.canRemove ? removeEntry : null
            KeyNavigation.down: cancelEntry
            onPicked: { root.close(); root.watchedRequested() }
            onBack: root.close()
        }
        ShowContextMenuEntry {
            id: cancelEntry
            text: Texts.text("Cancel")
            bold: true
            KeyNavigation.up: watchedEntry
            onPicked: root.close()
            onBack: root.close()
        }
    }
}
