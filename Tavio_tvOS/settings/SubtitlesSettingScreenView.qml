import QtQuick
import Tavio

// The subtitle preferences: a font size and a colour, each chosen in an alert. The choices are
// offered and not kept: every button only closes its alert. Focus starts on the font size button
// and comes back to the button that opened an alert.
FocusScope {
    id: screen

    required property SubtitlesSettingScreenViewModel viewModel
    property bool isPresentedFontSizeAlert: false
    property bool isPresentedFontColor: false

    implicitWidth: 1920
    implicitHeight: 1080
    focus: true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Text {
        objectName: "navigationTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 60
        text: Texts.text("Subtitles setting")
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 48
        font.weight: Font.DemiBold
    }

    SettingsForm {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: 1100
        topPadding: 150
        focus: true

        Text {
            leftPadding: 24
            text: Texts.text("Subtitles")
            textFormat: Text.PlainText
            color: "#8e96a3"
            font.pixelSize: 30
        }
        SettingsRow {
            objectName: "fontSizeButton"
            text: Texts.localized("subtitles-font-size")
            focus: true
            onPressed: screen.isPresentedFontSizeAlert = true
        }
        SettingsRow {
            objectName: "fontColorButton"
            text: Texts.localized("subtitles_font_color")
            onPressed: screen.isPresentedFontColor = true
        }
    }

    Loader {
        active: screen.isPresentedFontSizeAlert || item !== null
        sourceComponent: AlertDialog {
            id: sizeAlert
            objectName: "fontSizeAlert"
            title: Texts.localized("subtitles-font-size")
            buttonTitles: [Texts.localized("subtitles-font-size-small"), Texts.localized("subtitles-font-size-normal"),
                Texts.localized("subtitles-font-size-large")]
            Component.onCompleted: show()
            onTriggered: screen.isPresentedFontSizeAlert = false
            Connections {
                target: screen
                function onIsPresentedFontSizeAlertChanged() {
                    screen.isPresentedFontSizeAlert ? sizeAlert.show() : sizeAlert.close()
                }
            }
        }
    }
    Loader {
        active: screen.isPresentedFontColor || item !== null
        sourceComponent: AlertDialog {
            id: colorAlert
            objectName: "fontColorAlert"
            title: Texts.localized("subtitles_font_color")
            buttonTitles: SettingOptions.subtitleColors.map((color) => color.title)
            Component.onCompleted: show()
            onTriggered: screen.isPresentedFontColor = false
            Connections {
                target: screen
                function onIsPresentedFontColorChanged() {
                    screen.isPresentedFontColor ? colorAlert.show() : colorAlert.close()
                }
            }
        }
    }
}
