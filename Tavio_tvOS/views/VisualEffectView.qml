import QtQuick

// A platform visual effect behind other views; it fills the space it is given. "light" stands for
// the light blur as a translucent light layer (the scene has no blur), "" for no effect.
//   VisualEffectView { anchors.fill: parent; effect: "light" }
Rectangle {
    property string effect: ""

    color: effect === "light" ? Qt.rgba(0.86, 0.86, 0.88, 0.32)
         : effect === "dark" ? Qt.rgba(0.1, 0.1, 0.1, 0.6)
         : "transparent"
}
