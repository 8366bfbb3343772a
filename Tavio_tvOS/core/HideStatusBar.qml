import QtQuick

// Shows its content unchanged. `isHidden` asks for a status bar to be hidden; the window shows none
// over the app, so the flag is not read. No screen uses it.
//   HideStatusBar { isHidden: true; SomeScreen {} }
Item {
    property bool isHidden: false

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
}
