import QtQml

// What a text-input alert asks: a title, an optional message (null: none), text fields top to
// bottom, the accept button's title and `cancel` (carried along; the cancel button's title is the
// "button_cancel" text). `accepted` runs when the viewer presses accept.
//   TextAlert { title: "Login"; accept: "OK"; textFields: [ TextAlertField { placeholder: "Name" } ]; onAccepted: ... }
QtObject {
    property string title
    property var message: null
    property list<TextAlertField> textFields
    property string accept
    property string cancel
    signal accepted()
}
