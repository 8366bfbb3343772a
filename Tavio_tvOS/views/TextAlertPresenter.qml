import QtQuick
import QtQuick.Controls
import Tavio

// Shows a TextAlert modally while `isPresented` is true, and sets it false itself when the viewer
// presses a button (accept: false first, then the alert's `accepted`). Setting it false closes the
// alert without running either button. Focus goes back to what had it before.
// Its owner opens it through an alias of `isPresented` (a binding to it ends when the presenter sets it
// false itself, so a second open would not reach it):
//   property alias asking: credentials.isPresented        (asking = true opens it)
//   TextAlertPresenter { id: credentials; alert: TextAlert { ... } }
Popup {
    id: root

    property bool isPresented: false
    property TextAlert alert
    property Item returnFocusTo: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 40
    closePolicy: Popup.NoAutoClose
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }
    background: Rectangle { radius: 24; color: Qt.rgba(0.17, 0.17, 0.19, 0.98) }

    onIsPresentedChanged: {
        if (isPresented && !opened) {
            returnFocusTo = parent ? parent.Window.activeFocusItem : null
            open()
        } else if (!isPresented && opened) {
            close()
        }
    }
    onOpened: {
        for (let i = 0; i < fields.count; ++i)
            fields.itemAt(i).text = ""
        if (fields.count > 0)
            fields.itemAt(0).forceActiveFocus()
        else
            acceptButton.forceActiveFocus()
    }
    onClosed: {
        if (returnFocusTo)
            returnFocusTo.forceActiveFocus()
    }

    function pressCancel() {
        isPresented = false
    }
    function pressAccept() {
        isPresented = false
        if (alert)
            alert.accepted()
    }

    contentItem: Column {
        spacing: 24
        width: 760

        Text {
            width: parent.width
            text: root.alert ? root.alert.title : ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 38
            font.weight: Font.DemiBold
            color: "white"
        }
        Text {
            width: parent.width
            visible: root.alert !== null && root.alert.message !== null && root.alert.message !== undefined
            text: visible ? root.alert.message : ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 29
            color: Qt.rgba(1, 1, 1, 0.7)
        }
        Repeater {
            id: fields
            model: root.alert ? root.alert.textFields : []
            delegate: TextField {
                required property TextAlertField modelData
                required property int index
                width: 760
                font.pixelSize: 31
                leftPadding: 18
                rightPadding: 18
                topPadding: 12
                bottomPadding: 12
                placeholderText: modelData.placeholder
                echoMode: modelData.isSecureTextEntry ? TextInput.Password : TextInput.Normal
                color: "#1c1c1e"
                placeholderTextColor: "#8e8e93"
                background: Rectangle { radius: 10; color: parent.activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.75) }
                onTextEdited: modelData.text = text
                Keys.onPressed: (event) => {
                    const intent = Remote.intent(event.key)
                    if (intent === Remote.Down || intent === Remote.Select) {
                        event.accepted = true
                        const next = fields.itemAt(index + 1)
                        next ? next.forceActiveFocus() : acceptButton.forceActiveFocus()
                    } else if (intent === Remote.Up && index > 0) {
                        event.accepted = true
                        fields.itemAt(index - 1).forceActiveFocus()
                    } else if (intent === Remote.Menu) {
                        event.accepted = true
                        root.pressCancel()
                    }
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 30

            TextAlertButton {
                id: cancelButton
                text: Texts.localized("button_cancel")
                bold: true
                KeyNavigation.right: acceptButton
                onPicked: root.pressCancel()
                onBack: root.pressCancel()
                onUp: if (fields.count > 0) fields.itemAt(fields.count - 1).forceActiveFocus()
            }
            TextAlertButton {
                id: acceptButton
                text: root.alert ? root.alert.accept : ""
                KeyNavigation.left: cancelButton
                onPicked: root.pressAccept()
                onBack: root.pressCancel()
                onUp: if (fields.count > 0) fields.itemAt(fields.count - 1).forceActiveFocus()
            }
        }
    }
}
