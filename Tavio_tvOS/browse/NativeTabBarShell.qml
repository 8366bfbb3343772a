import QtQuick
import QtQuick.Layouts
import Tavio

// The native tab shell, in the manner of the platform's tab view: the tab titles in a bar at the
// top, over the pages, and one page per tab (the visible tabs, then settings), each in its own
// navigation stack. The selection is this screen's own and follows the focus
// along the bar. Up from a page's top reaches the bar, Down goes back into the page, Menu at a
// page's root moves the focus to the bar.
FocusScope {
    id: shell

    required property TabBarScreenViewModel screenModel
    readonly property alias bar: bar
    readonly property Item currentPage: pages.count > 0 ? pages.itemAt(layout.currentIndex) : null

    function focusBar() {
        for (let i = 0; i < tabs.count; ++i) {
            const tab = tabs.itemAt(i)
            if (tab && tab.tab === shell.screenModel.selectedTab) {
                tab.forceActiveFocus()
                return
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    StackLayout {
        id: layout
        anchors.fill: parent
        anchors.topMargin: 100
        currentIndex: Math.max(0, shell.screenModel.nativeTabs.indexOf(shell.screenModel.selectedTab))

        Repeater {
            id: pages
            model: shell.screenModel.nativeTabs
            FocusScope {
                id: page
                required property int modelData
                required property int index
                readonly property bool isCurrent: index === layout.currentIndex
                property bool shown: isCurrent
                onIsCurrentChanged: if (isCurrent) shown = true
                focus: isCurrent
                Loader {
                    anchors.fill: parent
                    active: page.shown
                    focus: true
                    sourceComponent: NavigationStack {
                        focus: true
                        root: shell.screenModel.tabContent(page.modelData)
                    }
                }
            }
        }
    }

    FocusScope {
        id: bar
        objectName: "nativeTabBar"
        width: parent.width
        height: 100

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.95) }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.75) }
            }
        }
        Rectangle {
            anchors.centerIn: tabRow
            width: tabRow.width + 16
            height: tabRow.height + 16
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.1)
        }
        Row {
            id: tabRow
            anchors.centerIn: parent
            spacing: 4
            Repeater {
                id: tabs
                model: shell.screenModel.nativeTabs
                FocusScope {
                    id: tabItem
                    required property int modelData
                    required property int index
                    readonly property int tab: modelData
                    readonly property bool selected: modelData === shell.screenModel.selectedTab
                    objectName: "nativeTab" + modelData
                    width: label.implicitWidth + 56
                    height: 60
                    // Moving along the bar chooses the tab, as the platform's bar does.
                    onActiveFocusChanged: if (activeFocus) shell.screenModel.selectedTab = modelData
                    KeyNavigation.left: index > 0 ? tabs.itemAt(index - 1) : null
                    KeyNavigation.right: index < tabs.count - 1 ? tabs.itemAt(index + 1) : null

                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: tabItem.activeFocus ? "white" : (tabItem.selected ? Qt.rgba(1, 1, 1, 0.22) : "transparent")
                    }
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: Texts.tabBarItemTitle(tabItem.modelData)
                        textFormat: Text.PlainText
                        color: tabItem.activeFocus ? "black" : (tabItem.selected ? "white" : "#b8bec8")
                        font.pixelSize: 28
                        font.weight: tabItem.activeFocus || tabItem.selected ? Font.DemiBold : Font.Normal
                    }
                    scale: activeFocus ? 1.08 : 1
                    Behavior on scale { NumberAnimation { duration: 120 } }
                }
            }
        }
    }

    Keys.onPressed: (event) => {
        switch (Remote.intent(event.key)) {
        case Remote.Up:
            if (!bar.activeFocus) {
                event.accepted = true
                shell.focusBar()
            }
            break
        case Remote.Down:
            if (bar.activeFocus) {
                event.accepted = true
                if (shell.currentPage)
                    shell.currentPage.forceActiveFocus()
            }
            break
        case Remote.Menu:
            if (!bar.activeFocus) {
                event.accepted = true
                Notifications.post("force-focus-tabbar") // the platform's bar takes it by itself
                shell.focusBar()
            }
            break
        }
    }
}
