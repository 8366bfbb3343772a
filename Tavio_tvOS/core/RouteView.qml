import QtQuick
import Tavio

// Shows a routed screen: loads its page with the properties the route factory gave it (the view
// model as `viewModel`). The loaded page gets the focus where the routed content held it; an alert
// open over a swap keeps it, and the page takes it when the alert gives it back. With `ownsScreen`
// the screens it is handed are its own (made for it by the route factory, held by the script
// engine): each goes as soon as it is no longer shown, with its view model (a player, say), rather
// than whenever the engine collects it; a page with a close() function is told first, while it is
// still whole (a player stops before its picture goes).
Loader {
    id: view

    property RoutedScreen screen: null
    property bool ownsScreen: false
    property RoutedScreen shownScreen: null

    function closePage() {
        if (item && typeof item.close === "function")
            item.close()
    }

    function show() {
        const previous = shownScreen
        if (ownsScreen && previous && previous !== screen)
            closePage()
        shownScreen = screen
        if (screen)
            setSource(screen.source, screen.properties)
        else
            source = ""
        // The page goes first (later, as the loader lets it go), then its screen.
        if (ownsScreen && previous && previous !== screen)
            previous.destroy()
    }

    focus: true
    onScreenChanged: show()
    Component.onCompleted: if (screen && !item) show()
    Component.onDestruction: {
        if (ownsScreen && shownScreen) {
            closePage()
            shownScreen.destroy()
        }
    }
    // The page becomes the focus of the routed content: it takes the keys at once where the content
    // held them, else when the content gets them back.
    onLoaded: item.focus = true
}
