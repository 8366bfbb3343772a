import QtQuick
import Tavio

// The custom tab shell: the custom tab bar row (100 high) above the page controller, tinted
// "defaultGreen". Both follow the one tab manager. Up from a page's top reaches the row; Down from
// the row goes back into the page; Menu at a page's root asks for the tab bar ("force-focus-tabbar"),
// which moves the focus onto the selected tab's button.
FocusScope {
    id: shell

    required property TabBarScreenViewModel screenModel
    // Built anew each time the shell appears; owned by it.
    readonly property TabBarViewModel rowModel: screenModel.makeTabBarView(shell)
    readonly property TabBarViewController controller: screenModel.makeTabBarViewController(shell)
    readonly property alias bar: bar
    readonly property alias pages: pages

    TabBarView {
        id: bar
        objectName: "customTabBar"
        anchors.top: parent.top
        width: parent.width
        model: shell.rowModel
    }

    TabBarViewControllerView {
        id: pages
        objectName: "tabPages"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true // rows scrolled up end at the bar
        focus: true
        controller: shell.controller
    }

    // Typing the bar leaves unused goes into the screen shown under it if that screen takes typing
    // (the search: a keyboard types into it wherever the focus is).
    function passTyping(event) {
        const screen = bar.activeFocus && pages.currentPage ? pages.currentPage.shownScreen : null
        return !!screen && typeof screen.takeTyping === "function" && screen.takeTyping(event)
    }

    Keys.onPressed: (event) => {
        if (shell.passTyping(event))
            return
        switch (Remote.intent(event.key)) {
        case Remote.Up:
            if (!bar.activeFocus) {
                event.accepted = true
                bar.focusSelected()
            }
            break
        case Remote.Down:
            if (bar.activeFocus) {
                event.accepted = true
                pages.forceActiveFocus()
            }
            break
        case Remote.Menu:
            if (!bar.activeFocus) {
                event.accepted = true
                Notifications.post("force-focus-tabbar")
            }
            break
        }
    }
}
