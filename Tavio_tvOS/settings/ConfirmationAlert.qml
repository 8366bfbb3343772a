import QtQuick
import Tavio

// The erase confirmation of the settings: "Delete app data", its message, the destructive
// "Delete" and a cancel button (Menu presses cancel). Shown while `isPresented`; any press emits
// dismissed() (the owner puts its flag back), and "Delete" then emits confirmed().
//   ConfirmationAlert { isPresented: vm.flag; onDismissed: vm.flag = false; onConfirmed: vm.erase() }
AlertDialog {
    id: alert

    property bool isPresented: false
    signal dismissed()
    signal confirmed()

    title: Texts.localized("settings_delete_app_data_title")
    message: Texts.localized("settings_delete_app_data_message")
    buttonTitles: [Texts.localized("button_delete"), Texts.localized("button_cancel")]

    onIsPresentedChanged: isPresented ? show() : close()
    Component.onCompleted: if (isPresented) show()
    onTriggered: (index) => {
        alert.dismissed()
        if (index === 0)
            alert.confirmed()
    }
}
