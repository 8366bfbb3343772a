import QtQuick
import Tavio

// The heading of a row of shows: headline, semibold, white, 20 in from the leading edge and 15
// below what is above it. `content` is a textViewContent (verbatim text, key or resource key).
//   ShowsStackSectionTitle { content: TextViewStyle.verbatim("Popular") }
Item {
    id: root

    property var content

    implicitWidth: label.implicitWidth + Theme.sizes.leadingPadding
    implicitHeight: label.implicitHeight + 15

    TextView {
        id: label
        x: Theme.sizes.leadingPadding
        y: 15
        content: root.content
        textStyle: TextViewStyle.MoviesStackSectionTitle
    }
}
