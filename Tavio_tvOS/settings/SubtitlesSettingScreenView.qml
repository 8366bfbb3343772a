import QtQuick
import Tavio

// The subtitle preferences: a font size and a colour, each a row showing its current choice that
// opens its list of choices, focused on that choice. A choice shows on its row and is kept with the
// other preferences (the view model stores it). Menu closes a list without choosing. Focus starts on
// the font size and comes back to the row that opened a list.
FocusScope {
    id: screen

    required property SubtitlesSettingScreenViewModel viewModel
    property bool isPresentedFontSizeAlert: false
    property bool isPresentedFontColor: false
    // The choices shown, as the view model keeps them: a size, a SubtitleColor raw text.
    readonly property string fontSize: viewModel.fontSize
    readonly property string fontColor: viewModel.fontColor
    readonly property var fontSizes: ["small", "normal", "large"]
    function sizeTitle(size) { return Texts.localized("subtitles-font-size-" + size) }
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
            value: screen.sizeTitle(screen.fontSize)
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
            buttonTitles: screen.fontSizes.map((size) => screen.sizeTitle(size))
            checkedIndex: screen.fontSizes.indexOf(screen.fontSize)
            menuIndex: -1
            Component.onCompleted: show()
            onTriggered: (index) => {
                if (index >= 0)
                    screen.viewModel.fontSize = screen.fontSizes[index]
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
                    screen.viewModel.fontColor = screen.fontColors[index].value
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
