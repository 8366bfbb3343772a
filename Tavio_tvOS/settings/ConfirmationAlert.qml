import QtQuick
import Tavio

// A confirmation of the settings: a title, a message saying what the action does, the destructive
// button and a cancel button. It opens on cancel, so a Select too many destroys nothing; Menu presses
// cancel too. Unless told otherwise it is the app data erase: "Delete app data", its message and
// "Delete". Shown while `isPresented`; any press emits dismissed() (the owner puts its flag back), and
// the first button then emits confirmed().
//   ConfirmationAlert { isPresented: vm.flag; onDismissed: vm.flag = false; onConfirmed: vm.erase() }
AlertDialog {
    id: alert

    property bool isPresented: false
    property string confirmTitle: Texts.localized("button_delete")
    signal dismissed()
    signal confirmed()

    title: Texts.localized("settings_delete_app_data_title")
    message: Texts.localized("settings_delete_app_data_message")
    buttonTitles: [alert.confirmTitle, Texts.localized("button_cancel")]
    focusIndex: 1

    onIsPresentedChanged: isPresented ? show() : close()
    Component.onCompleted: if (isPresented) show()
    onTriggered: (index) => {
        alert.dismissed()
        if (index === 0)
            alert.confirmed()
    }
}
