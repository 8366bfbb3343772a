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
    // Fewer cards than the current one's place (another season's episodes): the last one is current,
    // so the focus stays on a card. The view's own step back lands there from any place past the end
    // and, unlike an assignment, leaves a binding of the index in place (the seasons row has one).
    onCountChanged: {
        if (count > 0 && currentIndex < 0)
            currentIndex = 0
        else if (count > 0 && currentIndex >= count)
            decrementCurrentIndex()
    }
}
