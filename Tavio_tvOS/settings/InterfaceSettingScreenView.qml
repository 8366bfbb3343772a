import QtQuick
import Tavio

// The interface preferences: the tab bar variant (shown, locked), the show list type, and the
// artwork sizes of cards and of the title page's backdrop. A choice goes straight into the shared
// configuration, which every screen follows at once and which keeps it for the next start. Focus
// starts on the show list type; Left and Right choose.
FocusScope {
    id: screen

    required property InterfaceConfiguration configuration

    implicitWidth: 1920
    implicitHeight: 1080
    focus: true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    SettingsForm {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: 1300
        topPadding: 60
        focus: true

        SettingsOptionRow {
            objectName: "tabBarVariantRow"
            text: Texts.text("Tab bar variant")
            options: SettingOptions.tabBarVariants
            value: screen.configuration.tabBarVariant
            locked: true
        }
        SettingsOptionRow {
            objectName: "layoutRow"
            text: Texts.text("Show list type")
            options: SettingOptions.layouts
            value: screen.configuration.layout
            pickerWidth: 300
            focus: true
            onChosen: (value) => screen.configuration.layout = value
        }
        SettingsSection {
            title: Texts.text("Images")
            SettingsOptionRow {
                objectName: "imageQualityRow"
                text: Texts.text("Images quality")
                options: SettingOptions.imageSizes
                value: screen.configuration.preferedImageQuality
                onChosen: (value) => screen.configuration.preferedImageQuality = value
            }
            SettingsOptionRow {
                objectName: "fanartQualityRow"
                text: Texts.text("Show detail fanart image quality")
                options: SettingOptions.fanartSizes
                value: screen.configuration.showDetailFanartQuality
                onChosen: (value) => screen.configuration.showDetailFanartQuality = value
            }
        }
    }
}
