import QtQuick
import Tavio

// Loads the page of a routed screen with its properties, like RouteView, but takes no focus by
// itself: a tab page built while the focus is on the tab bar leaves it there. It holds the routed
// screen, which may be owned by the script engine.
//   RoutedPage { screen: someRoutedScreen; focus: true }
Loader {
    property var screen: null
    // The page's screen, as a navigation stack names the one it shows.
    readonly property Item shownScreen: item

    focus: true
    Component.onCompleted: if (screen) setSource(screen.source, screen.properties)
}
