import QtQuick
import QtQuick.Controls
import Tavio

// The information panel at the foot of a title's fanart: the Play button and, for a title with a
// trailer, the trailer button; the logo (or the title), the year and duration; the description,
// audio and subtitle languages, genres; the ratings. Every text is the title's own, as written; the
// title shows as text while its logo is not there (none, still loading, or failed). The trailer
// plays full screen over everything; Menu closes it; a failed lookup shows the error alert. Menu
// while the trailer is looked up calls the lookup off (cancelTrailerLookup(), from the page).
// The focus goes to Play when it can be played, else to the trailer button, else to a description
// cut short; Down from the buttons goes to such a description, Up from it back to the button it came
// from.
FocusScope {
    id: root

    required property FanartInfoPanelModel model
    property var playItem: null
    signal playTapped()

    readonly property TrailerLookup trailer: model.trailer
    readonly property bool canTakeFocus: playButton.canTakeFocus || trailerButton.visible || description.canTakeFocus

    // The first focus: Play when there is something to play, else the trailer button, else the
    // description when it is cut short.
    function focusFirst() {
        if (!focusButton(null) && description.canTakeFocus)
            description.forceActiveFocus()
    }
    // The focus coming back: the button or description it left, while that can take it.
    function takeFocus() {
        if (description.focus && description.canTakeFocus)
            description.forceActiveFocus()
        else if (trailerButton.focus && trailerButton.visible)
            trailerButton.forceActiveFocus()
        else
            focusFirst()
    }
    // A button takes the focus: `preferred` while it can, else Play, else the trailer button. False
    // when none can.
    function focusButton(preferred) {
        const canTake = (button) => button === playButton ? playButton.canTakeFocus
                                                          : button === trailerButton && trailerButton.visible
        const button = [preferred, playButton, trailerButton].find(canTake)
        if (button)
            button.forceActiveFocus()
        return button !== undefined
    }
    // The button Up from the description goes back to.
    property Item lastButton: null
    // A description that no longer needs the focus (laid out anew whole) hands it to a button; with
    // none, the page moves it on.
    Connections {
        target: description
        function onCanTakeFocusChanged() {
            if (!description.canTakeFocus && description.activeFocus)
                root.focusButton(root.lastButton)
        }
    }
    Keys.onPressed: (event) => {
        const intent = Remote.intent(event.key)
        if (intent === Remote.Down && !description.activeFocus && description.canTakeFocus) {
            description.forceActiveFocus()
            event.accepted = true
        } else if (intent === Remote.Up && description.activeFocus) {
            event.accepted = root.focusButton(root.lastButton)
        }
    }

    // Menu while the trailer is looked up: the lookup is called off and the focus goes back to the
    // trailer button it was asked from. False when no lookup runs.
    function cancelTrailerLookup() {
        if (!root.trailer.cancel())
            return false
        trailerButton.forceActiveFocus()
        return true
    }

    implicitHeight: panel.implicitHeight + 100

    Rectangle { // black at the bottom, black at 0.8 halfway up, clear at the top
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.8) }
            GradientStop { position: 1.0; color: "black" }
        }
    }

    Column {
        id: panel
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 50
        // The buttons' row pads them by 16: with it, a focused button keeps the safe area.
        anchors.leftMargin: Theme.sizes.rowInset - 16
        anchors.rightMargin: Theme.sizes.rowInset - 16
        spacing: 24

        Item { // the buttons at the leading edge, the title column at the trailing one
            width: parent.width
            height: Math.max(buttons.height, titleColumn.height)

            Row {
                id: buttons
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                spacing: 20
                padding: 16

                PlayButtonView {
                    id: playButton
                    objectName: "playButton"
                    focus: true
                    item: root.playItem
                    onTapped: root.playTapped()
                    onActiveFocusChanged: if (activeFocus) root.lastButton = playButton
                    KeyNavigation.right: trailerButton.visible ? trailerButton : null
                }
                Rectangle {
                    id: trailerButton
                    objectName: "trailerButton"
                    visible: root.trailer.hasTrailer
                    width: 84
                    height: 84
                    radius: 12
                    color: activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.18)
                    scale: activeFocus ? 1.1 : 1.0
                    Behavior on scale { NumberAnimation { duration: 150 } }
                    KeyNavigation.left: playButton.canTakeFocus ? playButton : null
                    onActiveFocusChanged: if (activeFocus) root.lastButton = trailerButton

                    DetailIcon {
                        anchors.centerIn: parent
                        width: 40
                        height: 40
                        kind: "film"
                        color: trailerButton.activeFocus ? "#1c1c1e" : "white"
                    }
                    Keys.onPressed: (event) => {
                        if (Remote.intent(event.key) !== Remote.Select)
                            return
                        event.accepted = true
                        root.trailer.playTrailer()
                    }
                }
            }

            Column {
                id: titleColumn
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 560
                spacing: 8

                Item {
                    readonly property bool hasLogo: root.model.logoUrl.toString() !== ""
                    width: parent.width
                    height: hasLogo ? 150 : titleText.implicitHeight
                    RemoteImageView {
                        id: logo
                        objectName: "logo"
                        width: 400
                        height: 150
                        visible: parent.hasLogo && status !== RemoteImageItem.Error
                        url: root.model.logoUrl
                        contentMode: RemoteImageItem.Fit
                        placeholder: Component { Item {} }
                    }
                    OutsideText {
                        id: titleText
                        objectName: "title"
                        width: parent.width
                        anchors.bottom: parent.hasLogo ? parent.bottom : undefined
                        // Fades out as the logo fades in.
                        visible: opacity > 0
                        opacity: parent.hasLogo && logo.status === RemoteImageItem.Ready ? 1 - logo.imageOpacity : 1
                        text: root.model.title
                        color: "white"
                        font.pixelSize: 38
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                OutsideText {
                    objectName: "yearLine"
                    text: root.model.yearLine
                    color: "#8e8e93"
                    font.pixelSize: 25
                }
            }
        }

        Rectangle { // divider
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.25)
        }

        Item {
            width: parent.width
            height: Math.max(facts.height, ratings.height)

            Column {
                id: facts
                // Lined up with the buttons: a focused description's platter fills the inset.
                x: 16
                width: parent.width - ratings.width - 60 - x
                spacing: 10

                DescriptionView {
                    id: description
                    objectName: "descriptionView"
                    width: parent.width
                    title: root.model.title
                    text: root.model.desc
                }
                Row {
                    spacing: 12
                    DetailIcon { kind: "audio"; color: "#8e8e93"; anchors.verticalCenter: parent.verticalCenter }
                    OutsideText {
                        objectName: "audio"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.model.audio
                        color: "#8e8e93"
                        font.pixelSize: 25
                    }
                }
                Row {
                    spacing: 12
                    DetailIcon { kind: "subtitles"; color: "#8e8e93"; anchors.verticalCenter: parent.verticalCenter }
                    OutsideText {
                        objectName: "subtitles"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.model.subtitles
                        color: "#8e8e93"
                        font.pixelSize: 25
                    }
                }
                OutsideText {
                    objectName: "genres"
                    width: parent.width
                    text: root.model.genres
                    color: "#8e8e93"
                    font.pixelSize: 25
                    elide: Text.ElideRight
                }
            }

            Column {
                id: ratings
                objectName: "ratings"
                anchors.right: parent.right
                spacing: 6
                Repeater {
                    model: root.model.ratings
                    Row {
                        required property var modelData
                        anchors.right: parent.right
                        spacing: 5
                        OutsideText {
                            text: parent.modelData.key + ": "
                            color: "#8e8e93"
                            font.pixelSize: 25
                        }
                        OutsideText {
                            text: parent.modelData.value
                            color: "#8e8e93"
                            font.pixelSize: 25
                            font.family: "DejaVu Sans Mono"
                        }
                    }
                }
            }
        }
    }

    ErrorAlert {
        objectName: "trailerErrorAlert"
        message: root.trailer.errorMessage
        onDismissed: root.trailer.clearError()
    }

    // The trailer, full screen over everything while it plays.
    Popup {
        id: trailerCover
        objectName: "trailerCover"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 1920
        height: parent ? parent.height : 1080
        padding: 0
        modal: true
        focus: true
        closePolicy: Popup.NoAutoClose
        visible: root.trailer.playingTrailer.toString() !== ""
        background: Rectangle { color: "black" }
        property Item returnFocusTo: null
        // A trailer that comes while another program's window is in front finds the focus on no item
        // of this window (its root): it gives it back to the trailer button.
        onAboutToShow: {
            const current = root.Window.activeFocusItem
            returnFocusTo = current && current !== root.Window.contentItem ? current : trailerButton
        }
        onClosed: {
            if (returnFocusTo)
                returnFocusTo.forceActiveFocus()
            returnFocusTo = null
        }

        contentItem: FocusScope {
            focus: true
            RouteView {
                anchors.fill: parent
                focus: true
                // The trailer's player and its pipeline go as the cover closes.
                ownsScreen: true
                screen: trailerCover.visible ? Routes.trailerPlayer(root.trailer.playingTrailer) : null
            }
            Keys.onPressed: (event) => {
                if (Remote.intent(event.key) === Remote.Menu) {
                    event.accepted = true
                    root.trailer.dismissTrailer()
                }
            }
        }
    }
}
