import QtQuick

// One section of a media screen: its content with a divider over the bottom edge, over the section
// background (white at 10 % at the bottom fading to clear at the top, over black). With
// `isPresentedContent` false it shows nothing of the content.
//   VideoMediaSectionView { isPresentedContent: true; Row { ... } }
Item {
    id: root

    property bool isPresentedContent: true
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Rectangle {
        anchors.fill: parent
        color: "black"
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0.1) }
            }
        }
    }
    Item {
        id: holder
        anchors.fill: parent
        visible: root.isPresentedContent
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        visible: root.isPresentedContent
        color: Qt.rgba(1, 1, 1, 0.25)
    }
}
