import QtQuick
import Tavio

// The stream sheet: the ranked streams of one movie or episode as a column of buttons on a dark,
// rounded panel, or the empty-state text while there are none. Select asks for the stream's link;
// Menu asks to close the sheet. Failures show in the shared error alert, which gives the focus back.
//   StreamsListScreen { viewModel: page.streamsViewModel; onCloseRequested: ... }
FocusScope {
    id: root

    required property StreamsListScreenViewModel viewModel
    property string presentedError: ""
    signal closeRequested()

    // As tall as its rows (or its empty-state text) and the panel's margins; the sheet caps it and
    // the list scrolls past that.
    readonly property int rowHeight: 66
    implicitHeight: 60 + Math.max(rowHeight, list.count > 0
                                  ? list.count * rowHeight + (list.count - 1) * list.spacing
                                  : emptyText.implicitHeight)

    Rectangle { // the panel
        anchors.fill: parent
        radius: 20
        color: Qt.rgba(0.11, 0.11, 0.12, 0.94)
    }

    Text {
        id: emptyText
        objectName: "emptyStreams"
        anchors.fill: parent
        anchors.margins: 30
        visible: list.count === 0
        text: root.viewModel.emptyText
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 31
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignTop
        topPadding: 30
    }

    ListView {
        id: list
        objectName: "streamList"
        anchors.fill: parent
        anchors.margins: 30
        focus: true
        clip: true
        spacing: 10
        keyNavigationWraps: false
        highlightMoveDuration: 150
        preferredHighlightBegin: height / 2 - 40
        preferredHighlightEnd: height / 2 + 40
        highlightRangeMode: ListView.ApplyRange
        interactive: false // only keys move the list, not a wheel or a drag
        keyNavigationEnabled: true // which would follow `interactive`
        model: root.viewModel.streamLabels

        delegate: Rectangle {
            id: row
            required property int index
            required property string modelData

            objectName: "stream" + index
            width: ListView.view.width
            height: root.rowHeight
            radius: 12
            color: activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.62)
            scale: activeFocus ? 1.03 : 1.0
            z: activeFocus ? 1 : 0
            Behavior on scale { NumberAnimation { duration: 120 } }

            OutsideText {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                text: row.modelData
                color: "black"
                font.pixelSize: 29
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            Keys.onPressed: (event) => {
                if (Remote.intent(event.key) !== Remote.Select)
                    return
                event.accepted = true
                root.viewModel.selectAt(row.index)
            }
        }
    }

    Keys.onPressed: (event) => {
        if (Remote.intent(event.key) === Remote.Menu) {
            event.accepted = true
            root.closeRequested()
        }
    }

    Connections {
        target: root.viewModel
        function onErrorReceived(message) { root.presentedError = message }
    }
    ErrorAlert {
        message: root.presentedError
        onDismissed: root.presentedError = ""
    }

    Component.onCompleted: root.viewModel.fetchStreams()
}
