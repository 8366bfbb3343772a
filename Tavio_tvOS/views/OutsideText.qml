import QtQuick

// A text from outside (a title, a plot, a name, a stream label, an error a service sent): plain
// text, drawn only inside its own box, so glyphs that reach far out of their line (a stack of
// combining marks) cannot paint over the rest of the screen.
//   OutsideText { width: 409; text: show.title; elide: Text.ElideRight }
Text {
    textFormat: Text.PlainText
    clip: true
}
