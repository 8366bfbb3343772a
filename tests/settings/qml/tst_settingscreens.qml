import QtQuick
import QtTest
import Tavio

// Every settings screen by remote in the tab's navigation stack: where the focus starts, how it moves,
// that it comes back after each alert and page, and what each press does; with a screenshot of each.
Item {
    id: root
    width: 1920
    height: 1080

    Component {
        id: stackComponent
        NavigationStack {
            anchors.fill: parent
            anchors.topMargin: 100 // below the tab bar, as the tab shells place their pages
            focus: true
        }
    }

    TestCase {
        id: test
        name: "SettingScreens"
        when: windowShown

        property var stack: null

        function focused() { return root.Window.activeFocusItem }
        function focusedName() {
            const item = focused()
            verify(item !== null, "the focus is lost")
            return item.objectName
        }
        // Presses a key and checks that some item still holds the focus.
        function press(key) {
            keyClick(key)
            verify(focused() !== null, "the focus is lost after a key")
        }
        function pressAll(keys) { for (const key of keys) press(key) }
        function typeText(text) { for (const c of text) keyClick(c) }
        function page() { return stack.children[0].currentItem.item }
        function find(name, item) {
            item = item || root.Window.contentItem
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(name, item.children[i])
                if (found)
                    return found
            }
            return null
        }
        // A popup (an alert) by its name, once it is open: popups are no items, so they are found
        // among the objects of the screens, or as what a Loader made.
        function findPopup(name, object) {
            object = object || root
            if (object.objectName === name && object.opened !== undefined)
                return object
            if (object.item && object.item.objectName === name)
                return object.item
            const data = object.data || []
            for (let i = 0; i < data.length; ++i) {
                const found = findPopup(name, data[i])
                if (found)
                    return found
            }
            return null
        }
        function openPopup(name) {
            let found = null
            tryVerify(() => { found = findPopup(name); return found !== null && found.opened }, 5000, name + " opens")
            return found
        }
        function shot(name) {
            wait(350) // transitions and the alerts' fade
            grabImage(root.Window.contentItem).save(settings.shotPath(name))
        }
        // Walks down from the first row to `name`.
        function focusRow(name) {
            for (let i = 0; i < 12 && focusedName() !== name; ++i)
                press(Qt.Key_Down)
            compare(focusedName(), name)
        }

        function init() {
            settings.resetDefaults()
            verify(settings.logIn())
            stack = createTemporaryObject(stackComponent, root, {root: settings.settingScreen()})
            stack.forceActiveFocus()
            tryCompare(stack, "depth", 1)
            tryVerify(() => focused() && focused().objectName === "interfaceLink")
        }

        function test_settingsTab() {
            const order = ["subtitlesLink", "serviceLink_webshare", "serviceLink_trakt", "serviceLink_openSubtitles",
                           "resetWatchedButton", "resetButton", "speedTestButton"]
            for (const name of order) {
                press(Qt.Key_Down)
                compare(focusedName(), name)
            }
            press(Qt.Key_Down) // the last row keeps the focus
            compare(focusedName(), "speedTestButton")
            for (let i = order.length - 2; i >= 0; --i) {
                press(Qt.Key_Up)
                compare(focusedName(), order[i])
            }
            press(Qt.Key_Up)
            compare(focusedName(), "interfaceLink")
            shot("settings-tab.png")
            compare(find("versionLine").text, "App version 2.1_45")

            // Each link opens its page on the stack; Menu comes back to the link.
            const links = [["interfaceLink", "layoutRow"], ["subtitlesLink", "fontSizeButton"],
                           ["serviceLink_webshare", "logoutButton"], ["serviceLink_trakt", "traktLoginButton"],
                           ["serviceLink_openSubtitles", "accountButton"]]
            for (const [link, first] of links) {
                focusRow(link)
                press(Qt.Key_Return)
                tryCompare(stack, "depth", 2)
                tryVerify(() => focusedName() === first, 5000, link + " opens with the focus on " + first)
                press(Qt.Key_Escape)
                tryCompare(stack, "depth", 1)
                tryVerify(() => focusedName() === link)
            }
        }

        function test_clearWatchedHistory() {
            settings.addWatched()
            focusRow("resetWatchedButton")
            // Held Select: the press opens the alert on "Delete"; the key's repeats (presses with no
            // repeat flag, as a busy X server sends them) and its release press nothing.
            keyPress(Qt.Key_Return)
            const alert = openPopup("clearWatchedAlert")
            for (let i = 0; i < 5; ++i) {
                wait(40)
                keyPress(Qt.Key_Return)
            }
            keyRelease(Qt.Key_Return)
            wait(100)
            verify(alert.opened)
            verify(settings.hasWatched())
            shot("settings-clear-alert.png")
            press(Qt.Key_Escape) // Menu cancels
            tryVerify(() => !alert.opened)
            compare(focusedName(), "resetWatchedButton")
            verify(settings.hasWatched())

            press(Qt.Key_Return)
            openPopup("clearWatchedAlert")
            press(Qt.Key_Return) // "Delete" has the focus
            tryVerify(() => !alert.opened)
            compare(focusedName(), "resetWatchedButton")
            verify(!settings.hasWatched())
        }

        function test_clearAppData() {
            settings.addWatched()
            settings.appState().interfaceConfiguration.layout = "poster"
            compare(settings.storedDefault("layout"), "poster")
            focusRow("resetButton")
            press(Qt.Key_Return)
            const alert = openPopup("clearAppDataAlert")
            press(Qt.Key_Return)
            tryVerify(() => !alert.opened)
            compare(focusedName(), "resetButton")
            verify(!settings.hasWatched())
            compare(settings.storedDefault("layout"), "")
            compare(settings.appState().interfaceConfiguration.layout, "fanart")
            verify(settings.webshareLoginStored())
        }

        function test_speedTest() {
            focusRow("speedTestButton")
            const result = find("speedTestResult")
            compare(result.text, "0.0 Mbps")
            press(Qt.Key_Return)
            tryVerify(() => result.text !== "0.0 Mbps", 15000)
            verify(/^\d+\.\d Mbps$/.test(result.text), result.text)
            tryVerify(() => !settings.appState().activityOverlayLoading)
            compare(focusedName(), "speedTestButton")
            const last = result.text

            settings.forgetToken()
            press(Qt.Key_Return)
            const error = openPopup("settingsErrorAlert")
            compare(find("alertMessage", error.contentItem).text, "We miss your login token")
            shot("settings-speed-error.png")
            press(Qt.Key_Return)
            tryVerify(() => !error.opened)
            compare(focusedName(), "speedTestButton")
            compare(result.text, last)
        }

        function test_interfaceSettings() {
            press(Qt.Key_Return)
            tryVerify(() => focusedName() === "layoutRow", 5000)
            const configuration = settings.appState().interfaceConfiguration
            press(Qt.Key_Right)
            compare(configuration.layout, "poster")
            compare(settings.storedDefault("layout"), "poster")
            press(Qt.Key_Right) // no option past the last
            compare(configuration.layout, "poster")
            press(Qt.Key_Down)
            compare(focusedName(), "imageQualityRow")
            press(Qt.Key_Left)
            compare(configuration.preferedImageQuality, "small")
            compare(settings.storedDefault("imageQuality"), "small")
            compare(settings.storedDefault("fanartQuality"), "")
            press(Qt.Key_Down)
            compare(focusedName(), "fanartQualityRow")
            press(Qt.Key_Left)
            compare(configuration.showDetailFanartQuality, "small")
            shot("settings-interface.png")
            press(Qt.Key_Up)
            press(Qt.Key_Up)
            compare(focusedName(), "layoutRow") // the locked tab bar row is passed over
            press(Qt.Key_Up)
            compare(focusedName(), "layoutRow")
            compare(configuration.tabBarVariant, "native")
        }

        function test_subtitleSettings() {
            focusRow("subtitlesLink")
            press(Qt.Key_Return)
            tryVerify(() => focusedName() === "fontSizeButton", 5000)
            shot("settings-subtitles.png")
            press(Qt.Key_Return)
            const sizes = openPopup("fontSizeAlert")
            compare(find("alertButtons", sizes.contentItem).count, 3)
            pressAll([Qt.Key_Down, Qt.Key_Down, Qt.Key_Return])
            tryVerify(() => !sizes.opened)
            compare(focusedName(), "fontSizeButton")
            compare(page().isPresentedFontSizeAlert, false)

            press(Qt.Key_Down)
            press(Qt.Key_Return)
            const colors = openPopup("fontColorAlert")
            const buttons = find("alertButtons", colors.contentItem)
            compare(buttons.count, 4)
            compare(buttons.model[0], "white")
            compare(buttons.model[3], "red")
            shot("settings-subtitle-colours.png")
            press(Qt.Key_Escape)
            tryVerify(() => !colors.opened)
            compare(focusedName(), "fontColorButton")
            compare(settings.storedDefault("layout"), "")
        }

        function test_webshareAccount() {
            focusRow("serviceLink_webshare")
            press(Qt.Key_Return)
            tryVerify(() => focusedName() === "logoutButton", 5000)
            compare(find("usernameField").shown, "demo")
            compare(find("passwordField").shown, "••••••••")
            tryCompare(find("remainingDays"), "text", "27", 10000)
            shot("settings-webshare.png")

            press(Qt.Key_Return)
            const alert = openPopup("logoutAlert")
            press(Qt.Key_Escape)
            tryVerify(() => !alert.opened)
            compare(focusedName(), "logoutButton")
            verify(settings.appState().isLoggedIn)

            press(Qt.Key_Return)
            openPopup("logoutAlert")
            press(Qt.Key_Return)
            tryVerify(() => !settings.appState().isLoggedIn, 10000)
            verify(!settings.webshareLoginStored())
        }

        function test_openSubtitlesAccount() {
            settings.removeOpenSubtitles()
            focusRow("serviceLink_openSubtitles")
            press(Qt.Key_Return)
            tryVerify(() => focusedName() === "accountButton", 5000)
            const button = find("accountButton")
            compare(button.text, "Log in")
            compare(find("usernameField").shown, "")
            compare(find("passwordField").shown, "")

            // A refused login: the error, then the focus back on the button, nothing stored.
            press(Qt.Key_Return)
            const alert = openPopup("credentialsAlert")
            typeText("demo")
            press(Qt.Key_Down)
            typeText("wrong")
            shot("settings-opensubtitles-login.png")
            pressAll([Qt.Key_Down, Qt.Key_Return])
            tryVerify(() => !alert.opened)
            const error = openPopup("openSubtitlesErrorAlert")
            press(Qt.Key_Return)
            tryVerify(() => !error.opened)
            compare(focusedName(), "accountButton")
            verify(!settings.openSubtitlesStored("token"))

            press(Qt.Key_Return)
            openPopup("credentialsAlert")
            typeText("demo")
            press(Qt.Key_Down)
            typeText("secret42")
            pressAll([Qt.Key_Down, Qt.Key_Return])
            tryCompare(button, "text", "Log out", 10000)
            compare(focusedName(), "accountButton")
            compare(find("usernameField").shown, "demo")
            compare(find("passwordField").shown, "••••••••")
            verify(settings.openSubtitlesStored("token"))
            shot("settings-opensubtitles.png")

            press(Qt.Key_Return) // logs out: the stored account goes
            compare(button.text, "Log in")
            compare(find("usernameField").shown, "")
            verify(!settings.openSubtitlesStored("username"))
            verify(!settings.openSubtitlesStored("password"))
            verify(!settings.openSubtitlesStored("token"))
            compare(focusedName(), "accountButton")
        }

        function test_traktAccount() {
            focusRow("serviceLink_trakt")
            press(Qt.Key_Return)
            tryVerify(() => focusedName() === "traktLoginButton", 5000)
            shot("settings-trakt.png")
            press(Qt.Key_Return) // does nothing
            compare(stack.depth, 2)
            compare(focusedName(), "traktLoginButton")
        }
    }
}
