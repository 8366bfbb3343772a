import QtQuick
import QtQuick.Layouts
import Tavio

// The native tab shell: the tab titles in a bar at the top, over the pages, and one page per tab (the
// visible tabs, then settings), each in its own navigation stack. The selection is this screen's own
// and follows the focus along the bar. Up from a page's top reaches the bar, Down goes back into the
// page, Menu at a page's root moves the focus to the bar.
FocusScope {
    id: shell

    required property TabBarScreenViewModel screenModel
    readonly property alias bar: bar
    readonly property Item currentPage: pages.count > 0 ? pages.itemAt(layout.currentIndex) : null

    // Pages and buttons are keyed by tab: a change of the list of tabs (Trakt signing in or out)
    // adds or removes that tab's page and button only, and every other stack keeps what is open on it.
    ListModel { id: pageTabs }
    function syncPages() {
        const tabs = shell.screenModel.nativeTabs
        for (let i = pageTabs.count - 1; i >= 0; --i) {
            if (tabs.indexOf(pageTabs.get(i).tab) < 0)
                pageTabs.remove(i)
        }
        for (let i = 0; i < tabs.length; ++i) {
            let at = i
            while (at < pageTabs.count && pageTabs.get(at).tab !== tabs[i])
                ++at
            if (at === pageTabs.count)
                pageTabs.insert(i, {tab: tabs[i]})
            else if (at !== i)
                pageTabs.move(at, i, 1)
        }
        showSelectedPage()
    }
    function showSelectedPage() {
        for (let i = 0; i < pageTabs.count; ++i) {
            if (pageTabs.get(i).tab === shell.screenModel.selectedTab) {
                layout.currentIndex = i
                return
            }
        }
        layout.currentIndex = 0
    }
    Connections {
        target: shell.screenModel
        function onNativeTabsChanged() { shell.syncPages() }
        function onSelectedTabChanged() { shell.showSelectedPage() }
    }
    Component.onCompleted: syncPages()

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
        anchors.topMargin: bar.height
        // Rows scrolled up end at the bar, not under its translucent face.
        clip: true

        Repeater {
            id: pages
            model: pageTabs
            FocusScope {
                id: page
                required property int tab
                readonly property bool isCurrent: tab === shell.screenModel.selectedTab
                property bool shown: isCurrent
                onIsCurrentChanged: if (isCurrent) shown = true
                focus: isCurrent
                readonly property Item shownScreen: content.item ? content.item.shownScreen : null
                Loader {
                    id: content
                    anchors.fill: parent
                    active: page.shown
                    focus: true
                    sourceComponent: NavigationStack {
                        focus: true
                        root: shell.screenModel.tabContent(page.tab)
                    }
                }
            }
        }
    }

    FocusScope {
        id: bar
        objectName: "nativeTabBar"
        width: parent.width
        // The tabs sit below the top's safe margin, which a TV with overscan cuts, with room for the
        // focused tab's lift.
        height: Theme.sizes.safeMarginVertical + 90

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
            anchors.horizontalCenter: parent.horizontalCenter
            y: Theme.sizes.safeMarginVertical + 10
            spacing: 4
            Repeater {
                id: tabs
                model: pageTabs
                FocusScope {
                    id: tabItem
                    required property int tab
                    required property int index
                    readonly property bool selected: tab === shell.screenModel.selectedTab
                    objectName: "nativeTab" + tab
                    width: label.implicitWidth + 56
                    height: 60
                    // Moving along the bar chooses the tab at once.
                    onActiveFocusChanged: if (activeFocus) shell.screenModel.selectedTab = tab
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
                        text: Texts.tabBarItemTitle(tabItem.tab)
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

    // Typing the bar leaves unused goes into the screen shown under it if that screen takes typing
    // (the search: a keyboard types into it wherever the focus is).
    function passTyping(event) {
        const screen = bar.activeFocus && shell.currentPage ? shell.currentPage.shownScreen : null
        return !!screen && typeof screen.takeTyping === "function" && screen.takeTyping(event)
    }

    Keys.onPressed: (event) => {
        if (shell.passTyping(event))
            return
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
                Notifications.post("force-focus-tabbar") // this bar takes the focus itself, next
                shell.focusBar()
            }
            break
        }
    }
}
