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
            anchors.topMargin: 150 // below the tab bar, as the tab shells place their pages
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
            tryVerify(() => { found = findPopup(name); return found !== null && found.opened }, patience, name + " opens")
            return found
        }
        function shot(name) {
            wait(350) // transitions and the alerts' fade
            grabImage(root.Window.contentItem).save(settings.shotPath(name))
        }
        // The item's box as drawn (scaled), in the window.
        function drawnRect(item) {
            const a = item.mapToItem(root, 0, 0)
            const b = item.mapToItem(root, item.width, item.height)
            return Qt.rect(a.x, a.y, b.x - a.x, b.y - a.y)
        }
        function inside(inner, outer) {
            return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width
                   && inner.y + inner.height <= outer.y + outer.height
        }
        // Shown whole: visible, inside the window and inside the form that clips it.
        function wholeOnScreen(item, form) {
            return item.visible && inside(drawnRect(item), Qt.rect(0, 0, root.width, root.height))
                   && inside(drawnRect(item), drawnRect(form))
        }
        function isDark(image, x, y) {
            return image.red(x, y) < 90 && image.green(x, y) < 90 && image.blue(x, y) < 90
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
            tryCompare(stack, "depth", 1, patience)
            tryVerify(() => focused() && focused().objectName === "interfaceLink", patience)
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
            // The version line under the last row comes into view with it, the row staying whole.
            const form = find("settingsForm")
            const version = find("versionLine")
            compare(version.text, "App version 2.1_45")
            tryVerify(() => wholeOnScreen(version, form), patience, "the version line is on screen")
            verify(wholeOnScreen(focused(), form))
            shot("settings-tab-end.png")
            for (let i = order.length - 2; i >= 0; --i) {
                press(Qt.Key_Up)
                compare(focusedName(), order[i])
            }
            press(Qt.Key_Up)
            compare(focusedName(), "interfaceLink")
            shot("settings-tab.png")

            // Each link opens its page on the stack; Menu comes back to the link.
            const links = [["interfaceLink", "layoutRow"], ["subtitlesLink", "fontSizeButton"],
                           ["serviceLink_webshare", "logoutButton"], ["serviceLink_trakt", "traktLoginButton"],
                           ["serviceLink_openSubtitles", "accountButton"]]
            for (const [link, first] of links) {
                focusRow(link)
                press(Qt.Key_Return)
                tryCompare(stack, "depth", 2, patience)
                tryVerify(() => focusedName() === first, patience, link + " opens with the focus on " + first)
                press(Qt.Key_Escape)
                tryCompare(stack, "depth", 1, patience)
                tryVerify(() => focusedName() === link, patience)
            }
        }

        // A focused row keeps its rounded corners (nothing clips its lift) and a white logo on it
        // stays seen (it sits on a dark plate).
        function test_focusedRowsLook() {
            const link = find("interfaceLink")
            tryCompare(link, "scale", 1.02, patience)
            let box = drawnRect(link)
            let image = grabImage(root)
            const midY = Math.round(box.y + box.height / 2)
            verify(!isDark(image, Math.ceil(box.x) + 2, midY), "the focused row is cut at its side")
            verify(isDark(image, Math.ceil(box.x) + 1, Math.ceil(box.y) + 1), "the focused row has square corners")

            focusRow("serviceLink_webshare")
            const icon = find("rowIcon", find("serviceLink_webshare"))
            tryCompare(find("serviceLink_webshare"), "scale", 1.02, patience)
            box = drawnRect(icon)
            image = grabImage(root)
            let dark = 0, all = 0
            for (let x = Math.ceil(box.x) + 4; x < box.x + box.width - 4; x += 2) {
                for (let y = Math.ceil(box.y) + 4; y < box.y + box.height - 4; y += 2) {
                    dark += isDark(image, x, y) ? 1 : 0
                    ++all
                }
            }
            verify(dark > all / 3, "the white logo is lost on the focused row: " + dark + " of " + all)
            shot("settings-focused-logo.png")
        }

        // Each confirmation says what its own action does, and its first button names it. It opens
        // with the focus on "Cancel": a Select too many cancels; so does Menu.
        function test_confirmationsSayWhatTheyDo_data() {
            return [
                {tag: "clear watch history", row: "resetWatchedButton", alert: "clearWatchedAlert",
                 title: "clear_watch_history_title", message: "clear_watch_history_message", button: "button_delete"},
                {tag: "reset", row: "resetButton", alert: "clearAppDataAlert",
                 title: "settings_delete_app_data_title", message: "settings_delete_app_data_message",
                 button: "button_delete"},
                {tag: "log out", link: "serviceLink_webshare", row: "logoutButton", alert: "logoutAlert",
                 title: "logout_confirmation_title", message: "logout_confirmation_message", button: "button_logout"},
            ]
        }
        function test_confirmationsSayWhatTheyDo(data) {
            if (!settings.hasWatched())
                settings.addWatched()
            if (data.link) {
                focusRow(data.link)
                press(Qt.Key_Return)
                tryVerify(() => focusedName() === data.row, patience)
            } else {
                focusRow(data.row)
            }
            press(Qt.Key_Return)
            let alert = openPopup(data.alert)
            compare(find("alertTitle", alert.contentItem).text, Texts.text(data.title))
            compare(find("alertMessage", alert.contentItem).text, Texts.text(data.message))
            const buttons = find("alertButtons", alert.contentItem)
            compare(buttons.model[0], Texts.text(data.button))
            compare(buttons.model[1], Texts.text("button_cancel"))
            verify(Texts.text(data.message) !== data.message, "no text for " + data.message)
            compare(focusedName(), "alertButton1")
            shot("settings-confirm-" + data.row + ".png")
            press(Qt.Key_Return)
            tryVerify(() => !alert.opened, patience)
            compare(focusedName(), data.row)
            verify(settings.hasWatched())
            verify(settings.appState().isLoggedIn)
            verify(settings.webshareLoginStored())

            press(Qt.Key_Return)
            alert = openPopup(data.alert)
            compare(focusedName(), "alertButton1")
            press(Qt.Key_Escape)
            tryVerify(() => !alert.opened, patience)
            compare(focusedName(), data.row)
            verify(settings.hasWatched())
            verify(settings.appState().isLoggedIn)
        }

        function test_clearWatchedHistory() {
            settings.addWatched()
            focusRow("resetWatchedButton")
            // Held Select: the press opens the alert on "Cancel"; the key's repeats (presses with no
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
            tryVerify(() => !alert.opened, patience)
            compare(focusedName(), "resetWatchedButton")
            verify(settings.hasWatched())

            press(Qt.Key_Return)
            openPopup("clearWatchedAlert")
            pressAll([Qt.Key_Left, Qt.Key_Return]) // "Delete"
            tryVerify(() => !alert.opened, patience)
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
            pressAll([Qt.Key_Left, Qt.Key_Return]) // "Delete"
            tryVerify(() => !alert.opened, patience)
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
            tryVerify(() => result.text !== "0.0 Mbps", patience)
            verify(/^\d+\.\d Mbps$/.test(result.text), result.text)
            tryVerify(() => !settings.appState().activityOverlayLoading, patience)
            compare(focusedName(), "speedTestButton")
            const last = result.text

            verify(settings.forgetToken())
            press(Qt.Key_Return)
            const error = openPopup("settingsErrorAlert")
            compare(find("alertMessage", error.contentItem).text, "We miss your login token")
            shot("settings-speed-error.png")
            press(Qt.Key_Return)
            tryVerify(() => !error.opened, patience)
            compare(focusedName(), "speedTestButton")
            compare(result.text, last)
        }

        function test_interfaceSettings() {
            press(Qt.Key_Return)
            tryVerify(() => focusedName() === "layoutRow", patience)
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

        // A choice row shows its current choice; its list opens focused on it; a choice shows on
        // the row and is stored, and Menu leaves it; the next screen shows the choices kept.
        function test_subtitleSettings() {
            settings.resetDefaults()
            focusRow("subtitlesLink")
            press(Qt.Key_Return)
            tryVerify(() => focusedName() === "fontSizeButton", patience)
            const size = find("fontSizeButton")
            const color = find("fontColorButton")
            compare(size.value, Texts.localized("subtitles-font-size-normal"))
            compare(color.value, "white")
            shot("settings-subtitles.png")

            press(Qt.Key_Return)
            let sizes = openPopup("fontSizeAlert")
            let buttons = find("alertButtons", sizes.contentItem)
            compare(buttons.count, 3)
            compare(buttons.currentIndex, 1) // "Normal"
            verify(buttons.currentItem.activeFocus)
            pressAll([Qt.Key_Down, Qt.Key_Return])
            tryVerify(() => !sizes.opened, patience)
            compare(focusedName(), "fontSizeButton")
            compare(page().isPresentedFontSizeAlert, false)
            compare(size.value, Texts.localized("subtitles-font-size-large"))

            press(Qt.Key_Return)
            sizes = openPopup("fontSizeAlert")
            buttons = find("alertButtons", sizes.contentItem)
            compare(buttons.currentIndex, 2)
            pressAll([Qt.Key_Up, Qt.Key_Up, Qt.Key_Escape]) // Menu chooses nothing
            tryVerify(() => !sizes.opened, patience)
            compare(size.value, Texts.localized("subtitles-font-size-large"))

            press(Qt.Key_Down)
            press(Qt.Key_Return)
            const colors = openPopup("fontColorAlert")
            buttons = find("alertButtons", colors.contentItem)
            compare(buttons.count, 4)
            compare(buttons.model[0], "white")
            compare(buttons.model[3], "red")
            compare(buttons.currentIndex, 0)
            pressAll([Qt.Key_Down, Qt.Key_Down])
            shot("settings-subtitle-colours.png")
            press(Qt.Key_Return)
            tryVerify(() => !colors.opened, patience)
            compare(focusedName(), "fontColorButton")
            compare(color.value, "black")
            compare(settings.storedDefault("subtitleFontSize"), "large")
            compare(settings.storedDefault("subtitleFontColor"), "0x00000000")
            compare(settings.storedDefault("layout"), "")

            // Leaving and coming back: the choices as made.
            press(Qt.Key_Escape)
            tryCompare(stack, "depth", 1, patience)
            press(Qt.Key_Return)
            tryVerify(() => focusedName() === "fontSizeButton", patience)
            compare(find("fontSizeButton", page()).value, Texts.localized("subtitles-font-size-large"))
            compare(find("fontColorButton", page()).value, "black")
            shot("settings-subtitles-kept.png")
            settings.resetDefaults()
        }

        function test_webshareAccount() {
            focusRow("serviceLink_webshare")
            press(Qt.Key_Return)
            tryVerify(() => focusedName() === "logoutButton", patience)
            compare(find("usernameField").shown, "demo")
            compare(find("passwordField").shown, "••••••••")
            tryCompare(find("remainingDays"), "text", "27", patience)
            // The focused button lines up with the fields above it: no lift past them.
            compare(find("logoutButton").scale, 1)
            const button = drawnRect(find("logoutButton"))
            const field = drawnRect(find("usernameField"))
            compare(button.x, field.x)
            compare(button.width, field.width)
            shot("settings-webshare.png")

            press(Qt.Key_Return)
            const alert = openPopup("logoutAlert")
            press(Qt.Key_Escape)
            tryVerify(() => !alert.opened, patience)
            compare(focusedName(), "logoutButton")
            verify(settings.appState().isLoggedIn)

            press(Qt.Key_Return)
            openPopup("logoutAlert")
            pressAll([Qt.Key_Left, Qt.Key_Return]) // "Log out"
            tryVerify(() => !settings.appState().isLoggedIn, patience)
            verify(!settings.webshareLoginStored())
        }

        function test_openSubtitlesAccount() {
            settings.removeOpenSubtitles()
            focusRow("serviceLink_openSubtitles")
            press(Qt.Key_Return)
            tryVerify(() => focusedName() === "accountButton", patience)
            const button = find("accountButton")
            compare(button.text, "Log in")
            compare(find("usernameField").shown, "")
            compare(find("passwordField").shown, "")

            // A refused login: the error, then the focus back on the button, nothing stored.
            press(Qt.Key_Return)
            const alert = openPopup("credentialsAlert")
            // It asks for the OpenSubtitles account, and for no other.
            compare(alert.alert.message, "Enter the user name and password of your OpenSubtitles account.")
            verify(alert.alert.title.indexOf("Webshare") < 0, alert.alert.title)
            typeText("demo")
            press(Qt.Key_Down)
            typeText("wrong")
            shot("settings-opensubtitles-login.png")
            pressAll([Qt.Key_Down, Qt.Key_Return])
            tryVerify(() => !alert.opened, patience)
            const error = openPopup("openSubtitlesErrorAlert")
            compare(find("alertMessage", error.contentItem).text, "Wrong user name or password.")
            press(Qt.Key_Return)
            tryVerify(() => !error.opened, patience)
            compare(focusedName(), "accountButton")
            verify(!settings.openSubtitlesStored("token"))

            press(Qt.Key_Return)
            openPopup("credentialsAlert")
            typeText("demo")
            press(Qt.Key_Down)
            typeText("secret42")
            pressAll([Qt.Key_Down, Qt.Key_Return])
            tryCompare(button, "text", "Log out", patience)
            compare(focusedName(), "accountButton")
            compare(find("usernameField").shown, "demo")
            compare(find("passwordField").shown, "••••••••")
            verify(settings.openSubtitlesStored("token"))
            shot("settings-opensubtitles.png")

            press(Qt.Key_Return) // logs out: the stored account goes
            tryCompare(button, "text", "Log in", patience)
            tryCompare(find("usernameField"), "shown", "", patience)
            verify(!settings.openSubtitlesStored("username"))
            verify(!settings.openSubtitlesStored("password"))
            verify(!settings.openSubtitlesStored("token"))
            compare(focusedName(), "accountButton")
        }

        function test_traktAccount() {
            focusRow("serviceLink_trakt")
            press(Qt.Key_Return)
            tryVerify(() => focusedName() === "traktLoginButton", patience)
            shot("settings-trakt.png")
            // No Trakt sign-in in this build: the button says so, and the focus comes back to it.
            press(Qt.Key_Return)
            const alert = openPopup("traktUnavailableAlert")
            compare(alert.title, "Trakt.tv")
            compare(alert.message, Texts.text("trakt_unavailable_message"))
            verify(alert.message !== "trakt_unavailable_message")
            shot("settings-trakt-unavailable.png")
            press(Qt.Key_Return)
            tryVerify(() => !alert.opened, patience)
            compare(stack.depth, 2)
            compare(focusedName(), "traktLoginButton")
        }
    }
}
