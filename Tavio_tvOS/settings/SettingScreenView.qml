import QtQuick
import Tavio

// The settings tab: links to the interface and subtitle settings and to the three account screens,
// the two erase buttons with their confirmations, the speed test with its last result, and the
// version line. The links open their screens on the tab's navigation stack; coming back, the focus
// is on the link again. Focus starts on the first link; Menu is left to the tab bar.
//   SettingScreenView { viewModel: SettingScreenViewModel {} }
FocusScope {
    id: screen

    required property SettingScreenViewModel viewModel

    implicitWidth: 1920
    implicitHeight: 1080
    focus: true

    // Opens a routed screen on the enclosing navigation stack.
    function open(routed) {
        for (let item = screen.parent; item; item = item.parent) {
            if (item.isNavigationStack) {
                item.open(routed)
                return
            }
        }
        console.warn("SettingScreenView: no navigation stack to open a page on")
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    SettingsForm {
        id: form
        objectName: "settingsForm"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: 1100
        topPadding: 60
        bottomPadding: 60
        focus: true

        SettingsRow {
            objectName: "interfaceLink"
            text: Texts.text("Interface setting")
            link: true
            focus: true
            onPressed: screen.open(screen.viewModel.interfaceSettingScreen())
        }
        SettingsRow {
            objectName: "subtitlesLink"
            text: Texts.localized("subtitles-menu-item")
            link: true
            onPressed: screen.open(screen.viewModel.subtitlesSettingScreen())
        }
        SettingsSection {
            title: Texts.text("Services")
            Repeater {
                model: screen.viewModel.services
                delegate: SettingsRow {
                    required property var modelData
                    objectName: "serviceLink_" + modelData.id
                    text: modelData.title
                    icon: Theme.image(modelData.icon)
                    link: true
                    onPressed: screen.open(screen.viewModel.serviceScreen(modelData.id))
                }
            }
        }
        SettingsSection {
            title: Texts.text("Reset options")
            SettingsRow {
                objectName: "resetWatchedButton"
                text: Texts.localized("button_resetWatched")
                destructive: true
                onPressed: screen.viewModel.isPresentedClearWatchedHistory = true
            }
            SettingsRow {
                objectName: "resetButton"
                text: Texts.localized("button_reset")
                destructive: true
                onPressed: screen.viewModel.isPresentedClearAppDataAlert = true
            }
        }
        SettingsSection {
            title: Texts.text("Internet connection")
            Rectangle {
                width: parent.width
                height: 80
                radius: 14
                color: Qt.rgba(1, 1, 1, 0.08)

                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 24
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 48 - speedResult.width - speedButton.width - 48
                    text: Texts.localized("last_speedTest_result")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 30
                }
                Text {
                    id: speedResult
                    objectName: "speedTestResult"
                    anchors.right: speedButton.left
                    anchors.rightMargin: 24
                    anchors.verticalCenter: parent.verticalCenter
                    text: screen.viewModel.speedTestResult
                    textFormat: Text.PlainText
                    color: "#d0d4da"
                    font.pixelSize: 30
                }
                SettingsButton {
                    id: speedButton
                    objectName: "speedTestButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(implicitWidth, 220)
                    text: Texts.localized("button_startSpeed")
                    onPressed: screen.viewModel.runSpeedTest()
                }
            }
        }
        Text {
            objectName: "versionLine"
            width: parent.width
            topPadding: 30
            horizontalAlignment: Text.AlignHCenter
            text: screen.viewModel.versionLine
            textFormat: Text.PlainText
            color: "#8e96a3"
            font.pixelSize: 26
        }
    }

    // The confirmations are made when first asked for.
    Loader {
        id: clearWatchedAlert
        active: screen.viewModel.isPresentedClearWatchedHistory || item !== null
        sourceComponent: ConfirmationAlert {
            objectName: "clearWatchedAlert"
            title: Texts.text("clear_watch_history_title")
            message: Texts.text("clear_watch_history_message")
            isPresented: screen.viewModel.isPresentedClearWatchedHistory
            onDismissed: screen.viewModel.isPresentedClearWatchedHistory = false
            onConfirmed: screen.viewModel.clearWatchedHistory()
        }
    }
    Loader {
        id: clearAppDataAlert
        active: screen.viewModel.isPresentedClearAppDataAlert || item !== null
        sourceComponent: ConfirmationAlert {
            objectName: "clearAppDataAlert"
            isPresented: screen.viewModel.isPresentedClearAppDataAlert
            onDismissed: screen.viewModel.isPresentedClearAppDataAlert = false
            onConfirmed: screen.viewModel.clearAppData()
        }
    }
    Loader {
        active: screen.viewModel.errorMessage.length > 0 || item !== null
        sourceComponent: ErrorAlert {
            objectName: "settingsErrorAlert"
            message: screen.viewModel.errorMessage
            onDismissed: screen.viewModel.clearError()
        }
    }
}
