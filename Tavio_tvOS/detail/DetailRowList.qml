import QtQuick

// The horizontal strip of one row of the title page: the cards side by side, 30 apart and 20 in
// from the edges; Left/Right walk it and it scrolls to keep the focused card in view. The current
// card is remembered when the focus leaves the row.
ListView {
    id: strip

    orientation: ListView.Horizontal
    spacing: 30
    leftMargin: 20
    rightMargin: 20
    focus: true
    keyNavigationWraps: false
    highlightMoveDuration: 250
    highlightRangeMode: ListView.ApplyRange
    preferredHighlightBegin: 120
    preferredHighlightEnd: width - 120
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 800
    // Cards that arrive after the row took the focus: the first one is current, so it shows focus.
    onCountChanged: if (count > 0 && currentIndex < 0) currentIndex = 0
}
