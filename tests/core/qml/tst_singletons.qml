import QtQuick
import QtTest
import Tavio

TestCase {
    name: "Singletons"

    function test_texts() {
        compare(Texts.language, "en")
        compare(Texts.localized("button_logon"), "Log in")
        compare(Texts.localized("no_such_key"), "no_such_key")
        compare(Texts.text("Error Occured"), "Error Occured")
        compare(Texts.tabBarItemTitle(2), "TV Shows")
        compare(Texts.menuItemTitle(7), "Watch history")
    }

    function test_theme() {
        compare(Theme.sizes.leadingPadding, 20)
        compare(Theme.sizes.landscapeCornerRadius, 12)
        compare(Theme.sizes.posterCornerRadius, 4)
        compare(Theme.sizes.landscapeCardWidth, 409)
        compare(Theme.sizes.landscapeCardHeight, 230)
        compare(Theme.sizes.seasonSpacing, 30)
        compare(Theme.sizes.screenWidth, 1920)
        verify(Qt.colorEqual(Theme.defaultGreen, Theme.color("defaultGreen")))
        compare(Theme.image("launchImage").toString(), "qrc:/Tavio_tvOS/images/launchImage.svg")
        compare(Theme.tabBarVariants, ["native", "custom"])
        verify(Qt.colorEqual(Theme.subtitleColor("0x00FF0000"), "red"))
    }

    Image {
        id: launch
        source: Theme.image("launchImage")
        sourceSize: Qt.size(480, 270)
    }
    function test_assetsLoadInQml() {
        tryCompare(launch, "status", Image.Ready, patience)
        compare(launch.implicitWidth, 480)
    }
}
