import QtQuick
import Tavio

// The Webshare account: the stored user name, a mask where a password is stored, the logout button
// and the VIP days left. Each time the screen opens it asks Webshare for the account data. The
// logout asks first; after it the login screen replaces the tabs (after the error, if the logout
// failed). Focus is on the logout button and comes back to it after each alert.
FocusScope {
    id: screen

    required property WebshareSettingScreenViewModel viewModel
    property bool isPresentedClearAppDataAlert: false

    implicitWidth: 1920
    implicitHeight: 1080
    focus: true

    Component.onCompleted: viewModel.loadUser()

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Column {
        anchors.top: parent.top
        anchors.topMargin: 60
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 40

        AccountHeader {
            anchors.horizontalCenter: parent.horizontalCenter
            image: Theme.image("webshare_logo")
            title: "Webshare"
        }

        SettingsForm {
            id: form
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 200
            anchors.rightMargin: 200
            height: 640
            focus: true

            SettingsSection {
                title: Texts.text("User account")
                AccountField {
                    objectName: "usernameField"
                    title: Texts.localized("username")
                    value: screen.viewModel.username
                }
                AccountField {
                    objectName: "passwordField"
                    title: Texts.localized("password")
                    secret: true
                    stored: screen.viewModel.isPasswordStored
                }
                SettingsButton {
                    objectName: "logoutButton"
                    width: parent.width
                    lifts: false
                    text: Texts.localized("button_logout")
                    focus: true
                    onPressed: screen.isPresentedClearAppDataAlert = true
                }
            }
            SettingsSection {
                title: Texts.text("Account details")
                Rectangle {
                    width: parent.width
                    height: 72
                    radius: 12
                    color: Qt.rgba(1, 1, 1, 0.08)
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 24
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 48 - days.width - 24
                        text: Texts.localized("remaining-days-of-provider-subscription")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "white"
                        font.pixelSize: 30
                    }
                    OutsideText {
                        id: days
                        objectName: "remainingDays"
                        anchors.right: parent.right
                        anchors.rightMargin: 24
                        anchors.verticalCenter: parent.verticalCenter
                        text: screen.viewModel.remainingDaysText
                        color: "#d0d4da"
                        font.pixelSize: 30
                    }
                }
            }
        }
    }

    Loader {
        active: screen.isPresentedClearAppDataAlert || item !== null
        sourceComponent: ConfirmationAlert {
            objectName: "logoutAlert"
            title: Texts.text("logout_confirmation_title")
            message: Texts.text("logout_confirmation_message")
            confirmTitle: Texts.localized("button_logout")
            isPresented: screen.isPresentedClearAppDataAlert
            onDismissed: screen.isPresentedClearAppDataAlert = false
            onConfirmed: screen.viewModel.logout()
        }
    }
    Loader {
        active: screen.viewModel.errorMessage.length > 0 || item !== null
        sourceComponent: ErrorAlert {
            objectName: "webshareErrorAlert"
            message: screen.viewModel.errorMessage
            onDismissed: screen.viewModel.clearError()
        }
    }
}
