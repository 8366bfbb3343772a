import QtQuick
import Tavio

// The Trakt account: the Trakt logo and name, and one login button. This build offers no Trakt
// sign-in: the button says so in an alert, which gives the focus back to it. Focus is on the button.
FocusScope {
    id: screen

    required property TraktSettingScreenViewModel viewModel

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
        anchors.horizontalCenter: parent.horizontalCenter
        width: 1520
        spacing: 60

        AccountHeader {
            anchors.horizontalCenter: parent.horizontalCenter
            image: Theme.image("trakt")
            title: screen.viewModel.title
        }
        SettingsButton {
            objectName: "traktLoginButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 700
            text: Texts.text("Log in to Trakt.tv")
            focus: true
            onPressed: unavailable.show()
        }
    }

    AlertDialog {
        id: unavailable
        objectName: "traktUnavailableAlert"
        title: screen.viewModel.title
        message: Texts.text("trakt_unavailable_message")
        buttonTitles: [Texts.localized("button_ok")]
    }
}
