import QtQml

// One field of a text-input alert. Every edit writes the field's text into `text` (the caller's
// state, bind to it or follow textChanged); the field itself starts empty each time it is shown.
//   TextAlertField { placeholder: "Password"; isSecureTextEntry: true; onTextChanged: vm.password = text }
QtObject {
    property string placeholder
    property string text
    property bool isSecureTextEntry: false
}
