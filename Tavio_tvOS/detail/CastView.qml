import QtQuick
import Tavio

// One cast or crew member: a round photo (the person placeholder on a light layer when there is
// none or until it has loaded), the name and, in gray, the role, each on at most two centred lines;
// the focused photo's lift stays clear of the name.
FocusScope {
    id: root

    required property int index
    required property string name
    required property string role
    required property url thumbnailUrl
    signal pressed()

    width: 350
    height: Math.max(350, column.height)

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6

        Item {
            id: photo
            anchors.horizontalCenter: parent.horizontalCenter
            width: 250
            height: 250
            focus: true
            scale: activeFocus ? 1.1 : 1.0
            z: activeFocus ? 1 : 0
            Behavior on scale { NumberAnimation { duration: 150 } }

            Component {
                id: placeholder
                Item {
                    VisualEffectView {
                        anchors.fill: parent
                        radius: width / 2
                        effect: "light"
                    }
                    Item { // a person: head and shoulders
                        anchors.centerIn: parent
                        width: 60
                        height: 60
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 26
                            height: 26
                            radius: 13
                            color: "white"
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 54
                            height: 30
                            radius: 15
                            color: "white"
                        }
                    }
                }
            }
            Loader {
                anchors.fill: parent
                active: root.thumbnailUrl.toString() === ""
                sourceComponent: placeholder
            }
            RemoteImageView {
                anchors.fill: parent
                visible: root.thumbnailUrl.toString() !== ""
                url: root.thumbnailUrl
                contentMode: RemoteImageItem.Fill
                radius: width / 2
                placeholder: placeholder
            }
            Rectangle { // focus ring
                anchors.fill: parent
                anchors.margins: -6
                radius: width / 2
                color: "transparent"
                border.width: 4
                border.color: "white"
                visible: photo.activeFocus
            }
            Keys.onPressed: (event) => {
                if (Remote.intent(event.key) !== Remote.Select)
                    return
                event.accepted = true
                root.pressed()
            }
        }
        Item { // room for the focused photo's lift, clear of the name
            width: 1
            height: 18
        }
        OutsideText {
            objectName: "castName"
            width: 350
            text: root.name
            color: "white"
            font.pixelSize: 29
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }
        OutsideText {
            width: 350
            text: root.role
            color: "#8e8e93"
            font.pixelSize: 25
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
