import QtQuick
import QtQuick.Controls
import Tavio

// A tab's navigation stack: its root page, and the routed pages opened on top of it (a wall, a title
// page). Menu goes back one page and the focus returns to where it was on the page below; at the
// root Menu is left to the tab shell. Pages find their stack by walking up to `isNavigationStack`.
//   NavigationStack { root: someRoutedScreen }      stack.open(Routes.moviesWall(type, item))
FocusScope {
    id: navigation

    property RoutedScreen root: null
    readonly property bool isNavigationStack: true
    readonly property int depth: stack.depth
    // The screen of the page on top, the one shown.
    readonly property Item shownScreen: stack.currentItem ? stack.currentItem.item : null

    // Pushes the page of a routed screen (which the page keeps alive).
    function open(screen) {
        if (!screen)
            return
        stack.push(pageComponent, {screen: screen})
        if (navigation.activeFocus)
            stack.currentItem.forceActiveFocus()
    }
    function back(animated) {
        if (stack.depth <= 1)
            return false
        stack.pop(animated === false ? StackView.Immediate : StackView.PopTransition)
        if (navigation.activeFocus)
            stack.currentItem.forceActiveFocus()
        return true
    }
    function popToRoot(animated) {
        if (stack.depth <= 1)
            return
        stack.pop(null, animated ? StackView.PopTransition : StackView.Immediate)
        if (navigation.activeFocus)
            stack.currentItem.forceActiveFocus()
    }

    Component {
        id: pageComponent
        RoutedPage {}
    }

    StackView {
        id: stack
        anchors.fill: parent
        focus: true
        Component.onCompleted: if (navigation.root) push(pageComponent, {screen: navigation.root}, StackView.Immediate)
        pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
        pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 } }
        popEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
        popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 } }
    }

    Keys.onPressed: (event) => {
        if (Remote.intent(event.key) === Remote.Menu && navigation.back(true))
            event.accepted = true
    }
}
