import QtQuick
import Tavio

// Shows a routed screen: loads its page with the properties the route factory gave it (the view
// model as `viewModel`). The loaded page gets the focus.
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
    onLoaded: item.forceActiveFocus()
}
