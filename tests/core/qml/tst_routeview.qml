import QtQuick
import QtTest
import Tavio

// A routed screen that QML asks the route factory for belongs to the script engine, which deletes it,
// and the page's view model with it, once nothing holds it: the view showing it must hold it.
Item {
    id: root
    width: 1920
    height: 1080

    RouteView {
        id: view
        anchors.fill: parent
        screen: Routes.login()
    }

    // Watches a screen without holding it.
    Connections {
        id: watcher
        ignoreUnknownSignals: true
    }

    TestCase {
        name: "RouteView"
        when: windowShown

        function test_keepsAScreenMadeInQmlAlive() {
            // A screen nobody holds goes at the next collection (so the collection below is real).
            watcher.target = Routes.login()
            verify(watcher.target !== null)
            verify(view.item !== null)
            verify(view.item.viewModel !== null)
            for (let i = 0; i < 3; ++i) {
                gc()
                wait(0)
            }
            compare(watcher.target, null, "an unheld screen was not collected")
            verify(view.screen !== null)
            verify(view.item.viewModel !== null)
            compare(view.item.viewModel.errorMessage, "")
        }
    }
}
