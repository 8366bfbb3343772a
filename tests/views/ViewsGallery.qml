import QtQuick
import Tavio

// Every shared view in its states, for screenshots: page 0 the cards and marks, page 1 the Play
// button, text styles, image qualities and containers, page 2 the text-input alert.
FocusScope {
    id: root

    required property var shows       // withFanart, posterOnly, noArt, broken, tvShow, watched
    required property var playItems   // playButtonItem or null, with `captions`
    required property var captions
    required property WatchedDataService history
    property int page: 0

    readonly property Item focusedCell: page === 0 ? cards.item.focusedCell : null
    readonly property Item firstCell: page === 0 ? cards.item.firstCell : null
    readonly property TextAlertPresenter alertPresenter: page === 2 ? alertPage.item.presenter : null
    readonly property TextAlert alert: page === 2 ? alertPage.item.alert : null

    width: 1920
    height: 1080

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Loader {
        id: cards
        anchors.fill: parent
        active: root.page === 0
        focus: active
        sourceComponent: Item {
            property alias focusedCell: focused
            property alias firstCell: first

            Column {
                x: 60
                y: 2
                spacing: 14

                ShowsStackSectionTitle { content: TextViewStyle.verbatim("Fanart cards: fanart, focused at half, poster only and watched, no artwork") }
                Row {
                    spacing: 50
                    ShowNavigationCell { id: first; show: root.shows[0]; history: root.history }
                    ShowNavigationCell { id: focused; show: root.shows[4]; history: root.history; focus: true }
                    ShowNavigationCell { show: root.shows[1]; history: root.history }
                    ShowNavigationCell { show: root.shows[2]; history: root.history }
                }
                ShowsStackSectionTitle { content: TextViewStyle.verbatim("Poster cards: poster, in progress, no poster, failing host") }
                Row {
                    spacing: 50
                    ShowNavigationCell { show: root.shows[0]; layout: "poster"; history: root.history }
                    ShowNavigationCell { show: root.shows[4]; layout: "poster"; history: root.history }
                    ShowNavigationCell { show: root.shows[2]; layout: "poster"; history: root.history }
                    ShowNavigationCell { show: root.shows[3]; layout: "poster"; history: root.history }
                    Column {
                        spacing: 10
                        Text { text: "Marks"; color: "white"; font.pixelSize: 29 }
                        Row {
                            IsWatchedIconView { isWatched: false }
                            IsWatchedIconView { isWatched: true }
                        }
                        WatchedProgressBarView { width: 300; progress: 0.3 }
                        Item { width: 1; height: 20 }
                        WatchedProgressBarView { width: 300; progress: NaN }
                    }
                    PosterPlaceholderView { width: 240; height: 360 }
                }
                ShowsStackSectionTitle { content: TextViewStyle.verbatim("Watched title, fanart card without title, gradient off") }
                Row {
                    spacing: 50
                    ShowNavigationCell { show: root.shows[5]; history: root.history }
                    ShowHorizontalCellView { show: root.shows[0]; showTitle: false }
                    HorizontalFanartView { fanart: root.shows[0].fanartUrl("medium"); showGradient: false }
                    HorizontalFanartView { poster: root.shows[1].posterUrl("medium"); showGradient: true }
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: root.page === 1
        focus: active
        sourceComponent: Item {
            Column {
                x: 60
                y: 30
                spacing: 30

                ShowsStackSectionTitle { content: TextViewStyle.verbatim("Play button, each case of its table (Play has focus)") }
                Grid {
                    columns: 4
                    columnSpacing: 40
                    rowSpacing: 40
                    Repeater {
                        model: root.playItems.length
                        delegate: Column {
                            required property int index
                            spacing: 14
                            width: 420
                            PlayButtonView {
                                anchors.horizontalCenter: parent.horizontalCenter
                                item: root.playItems[index]
                                focus: index === 1
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: root.captions[index]
                                color: "#8e8e93"
                                font.pixelSize: 20
                            }
                        }
                    }
                }
                ShowsStackSectionTitle { content: TextViewStyle.verbatim("Image qualities: small, medium, big") }
                Row {
                    spacing: 50
                    Repeater {
                        model: ["small", "medium", "big"]
                        delegate: ShowHorizontalCellView {
                            required property string modelData
                            show: root.shows[0]
                            imageQuality: modelData
                        }
                    }
                    VideoMediaSectionView {
                        width: 409
                        height: 230
                        TextView {
                            anchors.centerIn: parent
                            content: TextViewStyle.resource("button_play")
                            textStyle: TextViewStyle.LargeTitle
                        }
                    }
                }
                Row {
                    spacing: 40
                    Repeater {
                        model: [TextViewStyle.LargeTitle, TextViewStyle.Headline, TextViewStyle.Body,
                                TextViewStyle.Callout, TextViewStyle.Caption, TextViewStyle.Footnote]
                        delegate: TextView {
                            required property int modelData
                            content: TextViewStyle.key("popular")
                            textStyle: modelData
                        }
                    }
                }
            }
        }
    }

    Loader {
        id: alertPage
        anchors.fill: parent
        active: root.page === 2
        focus: active
        sourceComponent: FocusScope {
            property alias presenter: presenter
            property alias alert: alert
            focus: true

            Rectangle {
                id: opener
                x: 60
                y: 60
                width: 400
                height: 80
                radius: 12
                focus: true
                color: activeFocus ? "white" : "#333"
                Text { anchors.centerIn: parent; text: "Account"; font.pixelSize: 31; color: parent.activeFocus ? "black" : "white" }
            }
            TextAlertPresenter {
                id: presenter
                alert: TextAlert {
                    id: alert
                    title: "OpenSubtitles"
                    message: "Enter your user name and password."
                    accept: "Log in"
                    cancel: "Cancel"
                    textFields: [
                        TextAlertField { placeholder: "Username"; text: "kept" },
                        TextAlertField { placeholder: "Password"; isSecureTextEntry: true }
                    ]
                }
            }
        }
    }
}
