import QtQuick
import QtQuick.Controls
import Tavio

// A title's description in its info panel: at most four lines, cut with "…" so the panel below keeps
// its place on the screen. Only a description cut short takes the focus (one that shows whole has
// nothing more to give, and the focus path stays as it was); focused, it lifts on a light platter,
// and Select opens the whole text in a sheet over the page. Up and Down scroll the sheet a page at a
// time (the page's last two lines stay in sight); Menu closes it and the focus comes back here.
//   DescriptionView { width: 1200; title: model.title; text: model.desc }
Item {
    id: root

    property string title: ""
    property string text: ""
    readonly property bool canTakeFocus: cut.truncated

    implicitHeight: cut.height + 2 * 10
    activeFocusOnTab: canTakeFocus
    scale: activeFocus ? 1.02 : 1.0
    transformOrigin: Item.Left // grows to the right, clear of the screen's left edge
    Behavior on scale { NumberAnimation { duration: 150 } }

    Rectangle { // the platter of the focus, reaching past the text into the panel's inset
        anchors.fill: parent
        anchors.leftMargin: -16
        anchors.rightMargin: -16
        radius: 12
        visible: root.activeFocus
        color: Qt.rgba(1, 1, 1, 0.16)
        border.color: "white"
        border.width: 3
    }

    OutsideText {
        id: cut
        objectName: "description"
        y: 10
        width: parent.width
        text: root.text
        color: "white"
        font.pixelSize: 29
        wrapMode: Text.Wrap
        maximumLineCount: 4
        elide: Text.ElideRight
    }

    Keys.onPressed: (event) => {
        if (Remote.intent(event.key) !== Remote.Select)
            return
        event.accepted = true
        sheet.open()
    }

    // The whole text, over the page; it keeps the keys while open.
    Popup {
        id: sheet
        objectName: "descriptionSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 1320
        // Inside the screen's safe area whatever the text's length; the rest scrolls.
        readonly property real maxViewport: (parent ? parent.height : 1080) - 2 * 90 - topPadding - bottomPadding
                                            - heading.height - sheetColumn.spacing
        leftPadding: 60
        rightPadding: 60
        topPadding: 48
        bottomPadding: 48
        modal: true
        focus: true
        closePolicy: Popup.NoAutoClose
        Overlay.modal: Rectangle { color: "#99000000" }
        background: Rectangle {
            radius: 24
            color: "#1e2228"
            border.color: "#3a414b"
            border.width: 1
        }
        onAboutToShow: viewport.scrollTo(0)
        onClosed: root.forceActiveFocus()

        contentItem: FocusScope {
            focus: true
            implicitHeight: sheetColumn.implicitHeight

            Column {
                id: sheetColumn
                width: parent.width
                spacing: 28

                OutsideText {
                    id: heading
                    objectName: "descriptionSheetTitle"
                    width: parent.width
                    text: root.title
                    color: "white"
                    font.pixelSize: 40
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Flickable {
                    id: viewport
                    objectName: "descriptionViewport"
                    width: parent.width
                    // Whole lines: the first and last line in sight are never cut.
                    readonly property int pageLines: Math.max(3, Math.floor(sheet.maxViewport / full.lineStep))
                    height: Math.min(full.height, pageLines * full.lineStep)
                    contentWidth: width
                    contentHeight: full.height
                    interactive: false
                    clip: true
                    // Where the keys have sent the text, while the scroll runs there.
                    property real target: 0
                    readonly property bool scrolling: scroll.running
                    Behavior on contentY { NumberAnimation { id: scroll; duration: 200; easing.type: Easing.OutCubic } }

                    function scrollTo(y) {
                        target = Math.max(0, Math.min(contentHeight - height, y))
                        contentY = target
                    }
                    // A page on, or back; the last two lines of the page stay in sight.
                    function scrollPage(step) {
                        scrollTo(target + step * (pageLines - 2) * full.lineStep)
                    }

                    OutsideText {
                        id: full
                        objectName: "descriptionFullText"
                        readonly property int lineStep: 42
                        width: viewport.width - 36 // room for the scroll bar
                        text: root.text
                        color: "#e5e5ea"
                        font.pixelSize: 32
                        lineHeightMode: Text.FixedHeight
                        lineHeight: lineStep
                        wrapMode: Text.Wrap
                    }
                }
            }

            Rectangle { // the scroll bar: where the page is in the whole text
                objectName: "descriptionScrollBar"
                visible: viewport.contentHeight > viewport.height
                x: parent.width - width
                y: viewport.y
                width: 6
                height: viewport.height
                radius: 3
                color: Qt.rgba(1, 1, 1, 0.15)
                Rectangle {
                    width: parent.width
                    radius: 3
                    color: "white"
                    y: viewport.visibleArea.yPosition * parent.height
                    height: viewport.visibleArea.heightRatio * parent.height
                }
            }

            Keys.onPressed: (event) => {
                event.accepted = true // the sheet keeps the focus while it is open
                switch (Remote.intent(event.key)) {
                case Remote.Down:
                    viewport.scrollPage(1)
                    break
                case Remote.Up:
                    viewport.scrollPage(-1)
                    break
                case Remote.Menu:
                    sheet.close()
                    break
                default:
                    break
                }
            }
        }
    }
}
