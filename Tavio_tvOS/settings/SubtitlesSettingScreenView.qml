import QtQuick
import Tavio

// The subtitle preferences: a font size and a colour, each a row showing its current choice that
// opens its list of choices, focused on that choice. A choice shows on its row while the screen
// lives and is kept nowhere else: nothing in the app reads a subtitle preference yet. Menu closes a
// list without choosing. Focus starts on the font size and comes back to the row that opened a list.
FocusScope {
    id: screen

    required property SubtitlesSettingScreenViewModel viewModel
    property bool isPresentedFontSizeAlert: false
    property bool isPresentedFontColor: false
    // The choices shown, as the lists name them: a size key, a SubtitleColor raw text.
    property string fontSize: "subtitles-font-size-normal"
    property string fontColor: SettingOptions.subtitleColors[0].value
    readonly property var fontSizes: ["subtitles-font-size-small", "subtitles-font-size-normal",
        "subtitles-font-size-large"]
    readonly property var fontColors: SettingOptions.subtitleColors
    function colorIndex(value) { return fontColors.findIndex((color) => color.value === value) }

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
            value: Texts.localized(screen.fontSize)
            focus: true
            onPressed: screen.isPresentedFontSizeAlert = true
        }
        SettingsRow {
            objectName: "fontColorButton"
            text: Texts.localized("subtitles_font_color")
            value: screen.fontColors[screen.colorIndex(screen.fontColor)].title
            onPressed: screen.isPresentedFontColor = true
        }
    }

    Loader {
        active: screen.isPresentedFontSizeAlert || item !== null
        sourceComponent: AlertDialog {
            id: sizeAlert
            objectName: "fontSizeAlert"
            title: Texts.localized("subtitles-font-size")
            buttonTitles: screen.fontSizes.map((key) => Texts.localized(key))
            checkedIndex: screen.fontSizes.indexOf(screen.fontSize)
            menuIndex: -1
            Component.onCompleted: show()
            onTriggered: (index) => {
                if (index >= 0)
                    screen.fontSize = screen.fontSizes[index]
                screen.isPresentedFontSizeAlert = false
            }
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
            buttonTitles: screen.fontColors.map((color) => color.title)
            checkedIndex: screen.colorIndex(screen.fontColor)
            menuIndex: -1
            Component.onCompleted: show()
            onTriggered: (index) => {
                if (index >= 0)
                    screen.fontColor = screen.fontColors[index].value
                screen.isPresentedFontColor = false
            }
            Connections {
                target: screen
                function onIsPresentedFontColorChanged() {
                    screen.isPresentedFontColor ? colorAlert.show() : colorAlert.close()
                }
            }
        }
    }
}
