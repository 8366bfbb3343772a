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
        const screen = bar.activeFocus ? shell.shownScreen : null
        return !!screen && typeof screen.takeTyping === "function" && screen.takeTyping(event)
    }

    // A tab is chosen only once the focus has rested on its button (the dwell). Keys typed on the
    // button before its page shows are held for that page and handed to it when it shows, in order,
    // so that letters typed at once on the search tab all reach the search, as on the native bar.
    // They are dropped when the focus leaves the button before its tab is chosen; a page that takes
    // no typing ignores them.
    readonly property Item shownScreen: pages.currentPage ? pages.currentPage.shownScreen : null
    function shownTab() {
        const tabs = shell.controller.pageTabs
        const index = shell.controller.selectedIndex
        return index >= 0 && index < tabs.length ? tabs[index] : -1
    }
    property var heldKeys: []
    property int heldFor: -1
    function holdTyping(event) {
        const tab = bar.activeFocus ? bar.focusedButton() : -1
        if (tab < 0 || (tab === shell.shownTab() && shell.heldKeys.length === 0))
            return false
        switch (Remote.intent(event.key)) {
        case Remote.Up:
        case Remote.Down:
        case Remote.Menu:
            return false // the shell's own
        }
        if (tab !== shell.heldFor)
            shell.heldKeys = []
        shell.heldFor = tab
        shell.heldKeys.push({key: event.key, text: event.text, modifiers: event.modifiers, accepted: false})
        event.accepted = true
        return true
    }
    function handOverHeldKeys() {
        if (shell.heldKeys.length === 0 || shell.heldFor !== shell.shownTab() || !shell.shownScreen)
            return
        const keys = shell.heldKeys
        const screen = shell.shownScreen
        shell.heldKeys = []
        if (typeof screen.takeTyping === "function") {
            for (const key of keys)
                screen.takeTyping(key)
        }
    }
    // Down from a button whose dwell has not yet chosen its tab chooses it at once, as a press would,
    // and enters its page, which follows the choice one turn later; the keys held for it go there.
    // The selected tab is not chosen again: that would send its page back to the root.
    function enterPage() {
        const tab = bar.focusedButton()
        shell.keepsHeldKeys = tab >= 0 && tab !== shell.rowModel.selectedItem
        if (shell.keepsHeldKeys)
            shell.rowModel.select(tab)
        pages.forceActiveFocus()
        shell.keepsHeldKeys = false
    }
    property bool keepsHeldKeys: false
    // Once the page's bindings have settled; keys typed meanwhile join the held ones.
    onShownScreenChanged: Qt.callLater(shell.handOverHeldKeys)
    Connections {
        target: bar
        function onFocusedItemChanged() {
            if (bar.focusedItem !== shell.heldFor && !shell.keepsHeldKeys)
                shell.heldKeys = []
        }
    }

    Keys.onPressed: (event) => {
        if (shell.holdTyping(event) || shell.passTyping(event))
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
                shell.enterPage()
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
