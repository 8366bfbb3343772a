import QtQuick
import QtQuick.Controls
import Tavio

// The shared error alert: the title "Error Occured" (looked up, shown as written without an entry),
// the error's own text verbatim, and one cancel button that only dismisses.
// Usage:  ErrorAlert { message: viewModel.errorMessage; onDismissed: viewModel.clearError() }
// It opens while `message` is not empty; closing it (the button, Return or Menu) emits dismissed()
// and puts the focus back on the item that held it before the alert opened.
Popup {
    id: alert

    property string message: ""
    signal dismissed()

    property Item returnFocusTo: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 820
    padding: 48
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    onMessageChanged: message.length > 0 ? open() : close()
    Component.onCompleted: if (message.length > 0) open()

    onAboutToShow: {
        const current = alert.parent ? alert.parent.Window.activeFocusItem : null
        if (current && !alert.contentItem.contains(alert.contentItem.mapFromItem(current, 0, 0)))
            alert.returnFocusTo = current
        cancelButton.forceActiveFocus()
    }
    onClosed: {
        if (alert.returnFocusTo)
            alert.returnFocusTo.forceActiveFocus()
        alert.returnFocusTo = null
    }

    function dismiss() {
        alert.close()
        alert.dismissed()
    }

    Overlay.modal: Rectangle { color: "#99000000" }

    background: Rectangle {
        radius: 24
        color: "#1e2228"
        border.color: "#3a414b"
        border.width: 1
    }

    contentItem: Column {
        spacing: 28

        Text {
            objectName: "errorAlertTitle"
            width: parent.width
            text: Texts.text("Error Occured")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 44
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "errorAlertMessage"
            width: parent.width
            text: alert.message
            textFormat: Text.PlainText
            color: "#d0d4da"
            font.pixelSize: 30
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Rectangle {
            id: cancelButton
            objectName: "errorAlertCancel"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 360
            height: 76
            radius: 14
            color: activeFocus ? "white" : "#39404a"
            scale: activeFocus ? 1.06 : 1.0
            Behavior on scale { NumberAnimation { duration: 120 } }

            Text {
                anchors.centerIn: parent
                text: Texts.text("button_cancel")
                textFormat: Text.PlainText
                color: cancelButton.activeFocus ? "black" : "white"
                font.pixelSize: 30
                font.bold: true
            }

            Keys.onPressed: (event) => {
                switch (Remote.intent(event.key)) {
                case Remote.Select:
                case Remote.Menu:
                    alert.dismiss()
                    event.accepted = true
                    break
                case Remote.Up:
                case Remote.Down:
                case Remote.Left:
                case Remote.Right:
                    event.accepted = true // the only button keeps the focus
                    break
                }
            }
            TapHandler { onTapped: alert.dismiss() }
        }
    }
}
