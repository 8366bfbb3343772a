import QtQuick
import Tavio

// The head of an account screen: the service's logo fitted into 100 × 100 beside its name in large
// semibold type, centred.
//   AccountHeader { image: Theme.image("webshare_logo"); title: "Webshare" }
Row {
    id: header

    property url image
    property string title

    spacing: 30

    Image {
        anchors.verticalCenter: parent.verticalCenter
        width: 100
        height: 100
        source: header.image
        sourceSize: Qt.size(200, 200)
        fillMode: Image.PreserveAspectFit
    }
    Text {
        objectName: "accountTitle"
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 68
        font.weight: Font.DemiBold
    }
}
