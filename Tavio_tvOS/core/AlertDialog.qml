import QtQuick
import QtQuick.Controls
import Tavio

// A modal alert: title, message (plain text, none when empty) and its buttons: side by side when
// there are one or two, stacked when more. It takes the focus while open and puts it back on the item
// that held it before. Left/Right (Up/Down when stacked) move between the buttons, Return presses one,
// Menu presses the last (the cancel button), Up/Down scroll a message too long for the screen (when
// stacked: Up at the first button and Down at the last). Open it with show(); a press closes it and
// emits triggered(index). A list of choices marks its current one (`checkedIndex`) and opens with the
// focus on it; otherwise the focus opens on `focusIndex` (the first button unless told). Menu presses
// `menuIndex`, or only closes with triggered(-1) when it is -1. With `armDelay`, the keys of its
// first moments on the screen, and any before its first frame, do nothing (the alert stays up).
// An alert that comes up on its own (`comesOnItsOwn`, the update notice), not as the answer to a key,
// may arrive while the viewer is pressing a key for the screen: it waits 500 ms unless told otherwise,
// so it is seen before a key can close it, and its content tells the screen under it that the focus
// moving onto it was no move of the viewer's.
Popup {
    id: alert

    property string title: ""
    property string message: ""
    property var buttonTitles: []
    property int checkedIndex: -1
    property int menuIndex: buttonTitles.length - 1
    property int focusIndex: checkedIndex >= 0 ? checkedIndex : 0
    // Raised by the app, not by a key of the viewer's.
    property bool comesOnItsOwn: false
    // How long after its first frame on the screen the alert ignores keys, in ms; 0: none.
    property int armDelay: comesOnItsOwn ? 500 : 0
    // Keys act: `armDelay` has passed since its first frame reached the screen.
    readonly property alias armed: arming.armed
    signal triggered(int index)

    property Item returnFocusTo: null
    readonly property bool stacked: buttonTitles.length > 2

    function show() { open() }
    function press(index) {
        alert.close()
        alert.triggered(index)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 900
    padding: 48
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    ArmingTimer {
        id: arming
        delay: alert.armDelay
        item: alert.contentItem
    }

    onAboutToShow: {
        arming.start()
        const current = alert.parent ? alert.parent.Window.activeFocusItem : null
        if (current)
            alert.returnFocusTo = current
        buttons.currentIndex = alert.focusIndex >= 0 && alert.focusIndex < alert.buttonTitles.length ? alert.focusIndex : 0
        messageView.contentY = 0
        buttons.forceActiveFocus()
    }
    onClosed: {
        if (alert.returnFocusTo)
            alert.returnFocusTo.forceActiveFocus()
        alert.returnFocusTo = null
    }

    Overlay.modal: Rectangle { color: "#99000000" }

    background: Rectangle {
        radius: 24
        color: "#1e2228"
        border.color: "#3a414b"
        border.width: 1
    }

    contentItem: Column {
        readonly property bool comesOnItsOwn: alert.comesOnItsOwn // read by the screen under it
        spacing: 28

        Text {
            id: titleText
            objectName: "alertTitle"
            width: parent.width
            text: alert.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 44
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        // The message is outside text of any length (release notes): the alert never grows past the
        // screen; the rest of the message scrolls.
        Flickable {
            id: messageView
            objectName: "alertMessageView"
            visible: alert.message.length > 0
            readonly property real available: (alert.parent ? alert.parent.height : 1080) - 2 * alert.padding
                                              - titleText.height - buttons.height - 2 * parent.spacing - 120
            width: parent.width
            height: Math.min(messageText.height, Math.max(messageText.font.pixelSize * 3, available))
            contentWidth: width
            contentHeight: messageText.height
            clip: contentHeight > height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds

            function scroll(lines) {
                const step = lines * messageText.font.pixelSize * 1.5
                contentY = Math.max(0, Math.min(contentHeight - height, contentY + step))
            }

            OutsideText {
                id: messageText
                objectName: "alertMessage"
                width: messageView.width
                text: alert.message
                color: "#d0d4da"
                font.pixelSize: 30
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
        ListView {
            id: buttons
            objectName: "alertButtons"
            anchors.horizontalCenter: parent.horizontalCenter
            orientation: alert.stacked ? ListView.Vertical : ListView.Horizontal
            spacing: alert.stacked ? 16 : 24
            width: alert.stacked ? 480 : Math.min(contentWidth, parent.width)
            height: alert.stacked ? count * 76 + (count - 1) * spacing : 76
            interactive: false
            keyNavigationWraps: false
            highlightMoveDuration: 0
            model: alert.buttonTitles

            delegate: Rectangle {
                id: button
                objectName: "alertButton" + index
                required property int index
                required property string modelData
                width: alert.stacked ? buttons.width : 360
                height: 76
                radius: 14
                color: activeFocus ? "white" : "#39404a"
                scale: activeFocus ? 1.06 : 1.0
                Behavior on scale { NumberAnimation { duration: 120 } }

                Text {
                    anchors.centerIn: parent
                    width: parent.width - 24
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: (button.index === alert.checkedIndex ? "\u2713  " : "") + button.modelData
                    textFormat: Text.PlainText
                    color: button.activeFocus ? "black" : "white"
                    font.pixelSize: 30
                    font.bold: true
                }
                TapHandler { onTapped: alert.press(button.index) }
            }

            Keys.onPressed: (event) => {
                event.accepted = true // the alert keeps the focus while it is open
                if (!alert.armed)
                    return
                switch (Remote.intent(event.key)) {
                case Remote.Select:
                    alert.press(buttons.currentIndex)
                    break
                case Remote.Menu:
                    alert.press(alert.menuIndex)
                    break
                case Remote.Left:
                    if (!alert.stacked)
                        buttons.decrementCurrentIndex()
                    break
                case Remote.Right:
                    if (!alert.stacked)
                        buttons.incrementCurrentIndex()
                    break
                case Remote.Up:
                    if (alert.stacked && buttons.currentIndex > 0)
                        buttons.decrementCurrentIndex()
                    else
                        messageView.scroll(-3)
                    break
                case Remote.Down:
                    if (alert.stacked && buttons.currentIndex < buttons.count - 1)
                        buttons.incrementCurrentIndex()
                    else
                        messageView.scroll(3)
                    break
                default:
                    break
                }
            }
        }
    }
}
