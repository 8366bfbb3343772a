import QtQuick
import QtQuick.Controls
import Tavio

// The Webshare login: user name, password and the login button over the onboarding picture. Focus
// starts in the user-name field; Select (Return, Enter or the remote's Select) in it moves on to the
// password (when a name is typed), Select in the password moves to the button, and the button logs in. Up and Down move through the
// three. A failed login shows the error alert; closing it brings the focus back to the form with
// both texts kept.
FocusScope {
    id: screen

    required property LoginScreenViewModel viewModel

    width: 1920
    height: 1080
    focus: true

    // Up and Down move through the form; Select in a text field calls its `select`. A text field
    // keeps the other keys for editing; the button swallows them, so the focus never leaves the form.
    function handleMove(event, up, down, isField, select) {
        const intent = Remote.intent(event.key)
        if (intent === Remote.Select && select) {
            select()
            event.accepted = true
        } else if (intent === Remote.Up) {
            if (up) up.forceActiveFocus()
            event.accepted = true
        } else if (intent === Remote.Down) {
            if (down) down.forceActiveFocus()
            event.accepted = true
        } else if (!isField && intent !== Remote.None && intent !== Remote.Select) {
            event.accepted = true
        }
    }

    Image {
        anchors.fill: parent
        source: Theme.image("onboardingBacground")
        sourceSize: Qt.size(1920, 1080)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true // drawn while the launch picture still covers the screen
    }

    Column {
        id: header
        anchors.top: parent.top
        anchors.topMargin: 80
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 40
        anchors.rightMargin: 40
        spacing: 16

        Text {
            objectName: "loginTitle"
            width: parent.width
            text: Texts.localized("title_logonScreen")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 76
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "loginMessage"
            width: parent.width
            text: Texts.localized("to-watch-the-content-you-need-to-have-a-vip-accoun")
            textFormat: Text.PlainText
            color: "white"
            opacity: 0.8
            font.pixelSize: 44
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }

    Column {
        id: form
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 60
        width: 500
        height: 300
        spacing: 20

        LoginTextField {
            id: usernameField
            objectName: "usernameField"
            width: parent.width
            padded: true
            placeholderText: Texts.localized("username")
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            focus: true
            Keys.onPressed: (event) => screen.handleMove(event, null, passwordField, true, () => {
                if (text.length > 0)
                    passwordField.forceActiveFocus()
            })
        }
        LoginTextField {
            id: passwordField
            objectName: "passwordField"
            width: parent.width
            padded: false
            placeholderText: Texts.localized("password")
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhHiddenText
            Keys.onPressed: (event) => screen.handleMove(event, usernameField, loginButton, true,
                                                         () => loginButton.forceActiveFocus())
        }
        Item {
            width: parent.width
            height: form.height - usernameField.height - passwordField.height - loginButton.height - 3 * form.spacing
        }
        Rectangle {
            id: loginButton
            objectName: "loginButton"
            width: parent.width
            height: 86
            radius: 10
            color: Theme.defaultGreen
            border.color: "white"
            border.width: activeFocus ? 4 : 0
            scale: activeFocus ? 1.06 : 1.0
            Behavior on scale { NumberAnimation { duration: 120 } }

            Text {
                anchors.centerIn: parent
                text: Texts.localized("button_logon")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 32
                font.bold: true
            }

            Keys.onPressed: (event) => {
                if (Remote.intent(event.key) === Remote.Select) {
                    screen.viewModel.login(usernameField.text, passwordField.text)
                    event.accepted = true
                    return
                }
                screen.handleMove(event, passwordField, null, false)
            }
            TapHandler { onTapped: screen.viewModel.login(usernameField.text, passwordField.text) }
        }
    }

    // Made when the first error comes, not at start-up.
    Loader {
        active: screen.viewModel.errorMessage.length > 0 || item !== null
        sourceComponent: ErrorAlert {
            message: screen.viewModel.errorMessage
            onDismissed: screen.viewModel.clearError()
        }
    }
}
