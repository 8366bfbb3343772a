import QtQuick
import Tavio

// Shows a routed screen: loads its page with the properties the route factory gave it (the view
// model as `viewModel`). The loaded page gets the focus where the routed content held it; an alert
// open over a swap keeps it, and the page takes it when the alert gives it back.
Loader {
    id: view

    property RoutedScreen screen: null

    focus: true
    onScreenChanged: {
        if (screen)
            setSource(screen.source, screen.properties)
        else
            source = ""
    }
    Component.onCompleted: if (screen && !item) setSource(screen.source, screen.properties)
    // The page becomes the focus of the routed content: it takes the keys at once where the content
    // held them, else when the content gets them back.
    onLoaded: item.focus = true
}
