import QtQuick
import QtQuick.Layouts
import Tavio

// The pages of the custom tab shell: one per tab (built by the controller when this view loads),
// the selected one shown on black, the others kept as they were left. A page is drawn the first
// time it is shown. Every page but trakt's sits in its own navigation stack; the manager's pop-to-root
// event sends the shown page's stack back to its root.
//   TabBarViewControllerView { controller: screenModel.makeTabBarViewController(shell) }
FocusScope {
    id: view

    required property TabBarViewController controller
    readonly property Item currentPage: pages.count > 0 ? pages.itemAt(controller.selectedIndex) : null

    Component.onCompleted: controller.viewDidLoad()

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Connections {
        target: view.controller
        function onPopToRoot(animated) {
            const stack = Navigation.findNavigationController(view.currentPage)
            if (stack)
                stack.popToRoot(animated)
        }
    }

    StackLayout {
        id: layout
        anchors.fill: parent
        currentIndex: view.controller.selectedIndex

        Repeater {
            id: pages
            model: view.controller.pageTabs
            FocusScope {
                id: page
                required property int index
                readonly property bool isCurrent: index === view.controller.selectedIndex
                property bool shown: isCurrent
                onIsCurrentChanged: if (isCurrent) shown = true
                focus: isCurrent
                readonly property Item shownScreen: content.item ? content.item.shownScreen : null
                Loader {
                    id: content
                    anchors.fill: parent
                    active: page.shown
                    focus: true
                    sourceComponent: view.controller.hasNavigation(page.index) ? stackPage : plainPage
                }
                Component {
                    id: stackPage
                    NavigationStack {
                        root: view.controller.page(page.index)
                        focus: true
                    }
                }
                Component {
                    id: plainPage
                    RoutedPage {
                        screen: view.controller.page(page.index)
                    }
                }
            }
        }
    }
}
