import QtQuick
import Tavio

// The shared error alert: the title "Error Occured" (looked up, shown as written without an entry),
// the error's own text verbatim, and one cancel button that only dismisses.
// Usage:  ErrorAlert { message: viewModel.errorMessage; onDismissed: viewModel.clearError() }
// It opens while `message` is not empty; closing it (the button, Return or Menu) emits dismissed()
// and puts the focus back on the item that held it before the alert opened.
AlertDialog {
    id: alert

    signal dismissed()

    title: Texts.text("Error Occured")
    buttonTitles: [Texts.text("button_cancel")]

    onMessageChanged: message.length > 0 ? open() : close()
    Component.onCompleted: if (message.length > 0) open()
    onTriggered: alert.dismissed()
}
