import QtQuick
import Tavio

// The OpenSubtitles account: the stored user name, a mask where a password is stored, and the logon
// button (asking for a name and a password) or, while a login token is stored, the logout button,
// which removes the stored account. A failed logon shows the error and changes nothing. Focus is on
// the button and comes back to it after each alert.
FocusScope {
    id: screen

    required property OpenSubtitlesSettingScreenViewModel viewModel
    // What the viewer last typed into the logon alert; kept while the screen lives.
    property string editUsername
    property string editPassword
    // The logon alert is shown while true (the alert puts it back itself).
    property alias isPresentedRequiredCredentialsAlert: credentials.isPresented

    implicitWidth: 1920
    implicitHeight: 1080
    focus: true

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
            image: Theme.image("open_subtitles_logo")
            title: screen.viewModel.title
        }

        SettingsForm {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 200
            anchors.rightMargin: 200
            height: 640
            focus: true

            SettingsSection {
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
            }
            SettingsButton {
                objectName: "accountButton"
                width: parent.width
                lifts: false
                text: Texts.localized(screen.viewModel.isTokenStored ? "button_logout" : "button_logon")
                focus: true
                onPressed: {
                    if (screen.viewModel.isTokenStored)
                        screen.viewModel.logout()
                    else
                        screen.isPresentedRequiredCredentialsAlert = true
                }
            }
        }
    }

    TextAlertPresenter {
        id: credentials
        objectName: "credentialsAlert"
        alert: TextAlert {
            title: Texts.localized("missing-provider-credentials")
            message: Texts.localized("opensubtitles-login-message")
            accept: Texts.localized("button_logon")
            cancel: Texts.localized("button_cancel")
            textFields: [
                TextAlertField {
                    placeholder: Texts.localized("username")
                    text: screen.editUsername
                    onTextChanged: screen.editUsername = text
                },
                TextAlertField {
                    placeholder: Texts.localized("password")
                    isSecureTextEntry: true
                    text: screen.editPassword
                    onTextChanged: screen.editPassword = text
                }
            ]
            onAccepted: screen.viewModel.login(screen.editUsername, screen.editPassword)
        }
    }
    Loader {
        active: screen.viewModel.errorMessage.length > 0 || item !== null
        sourceComponent: ErrorAlert {
            objectName: "openSubtitlesErrorAlert"
            message: screen.viewModel.errorMessage
            onDismissed: screen.viewModel.clearError()
        }
    }
}
