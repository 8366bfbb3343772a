import QtQuick
import Tavio

// The horizontal strip of one row of the title page: the cards side by side, 30 apart, the first one
// in from the edge by the row inset; Left/Right walk it and it scrolls to keep the focused card in
// view and inside the screen's safe area. The current card is remembered when the focus leaves the row.
ListView {
    id: strip

    orientation: ListView.Horizontal
    spacing: 30
    leftMargin: Theme.sizes.rowInset
    rightMargin: Theme.sizes.rowInset
    focus: true
    keyNavigationWraps: false
    highlightMoveDuration: 250
    highlightRangeMode: ListView.ApplyRange
    preferredHighlightBegin: Theme.sizes.rowInset
    preferredHighlightEnd: width - Theme.sizes.rowInset
    boundsBehavior: Flickable.StopAtBounds
    interactive: false // only keys move the strip, not a wheel or a drag
    keyNavigationEnabled: true // which would follow `interactive`
    cacheBuffer: 800
    // Cards that arrive after the row took the focus: the first one is current, so it shows focus.
    onCountChanged: if (count > 0 && currentIndex < 0) currentIndex = 0
}
