import QtQuick
import Tavio

// Chooses the tab shell by the interface preference "tabBarVariant" and chooses again whenever it
// changes: "custom" builds the custom row over the page controller, "native" the bar of tab
// titles. Switching removes one shell and builds the other, which takes the focus.
FocusScope {
    id: template

    required property TabBarScreenViewModel screenModel
    readonly property string variant: screenModel.appState.interfaceConfiguration.tabBarVariant
    readonly property Item shell: loader.item

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        sourceComponent: template.variant === "custom" ? customShell : nativeShell
        onLoaded: if (template.activeFocus) item.forceActiveFocus()
    }
    Component {
        id: customShell
        CustomTabBarShell {
            objectName: "customShell"
            focus: true
            screenModel: template.screenModel
        }
    }
    Component {
        id: nativeShell
        NativeTabBarShell {
            objectName: "nativeShell"
            focus: true
            screenModel: template.screenModel
        }
    }
}
