import QtQuick
import QtTest
import Tavio

// What the fanart card draws for each choice of artwork and title: a light blur behind a title
// without fanart, the gradient only under a title written over a fanart, the title's two centred
// white lines 20 above the card's foot.
Item {
    id: root
    width: 800
    height: 600

    Component {
        id: cardComponent
        ShowHorizontalCellView {}
    }

    TestCase {
        name: "FanartCard"
        when: windowShown

        function test_layersFollowTheArtworkAndTheTitle_data() {
            return [{tag: "fanart, title", fanart: true, showTitle: true, blur: false, gradient: true},
                    {tag: "fanart, no title", fanart: true, showTitle: false, blur: false, gradient: false},
                    {tag: "no fanart, title", fanart: false, showTitle: true, blur: true, gradient: false},
                    {tag: "no fanart, no title", fanart: false, showTitle: false, blur: true, gradient: false}]
        }
        function test_layersFollowTheArtworkAndTheTitle(data) {
            const show = views.showWithArtwork("card", data.fanart)
            const card = createTemporaryObject(cardComponent, root, {show: show, showTitle: data.showTitle})
            compare(card.width, 409)
            compare(card.height, 230)
            compare(findChild(card, "cardBlur").visible, data.blur)
            const picture = findChild(card, "cardPicture")
            compare(picture.fanart.toString(), data.fanart ? show.fanartUrl("medium").toString() : "")
            compare(picture.poster.toString(), show.posterUrl("medium").toString())
            verify(picture.poster.toString() !== "")
            compare(picture.showGradient, data.gradient)
            compare(findChild(picture, "fanartGradient").visible, data.gradient)
            const title = findChild(card, "cardTitle")
            compare(title.visible, data.showTitle)
            compare(title.text, "Title card")
            compare(title.maximumLineCount, 2)
            compare(title.horizontalAlignment, Text.AlignHCenter)
            compare(title.color, Qt.color("white"))
            compare(title.y + title.height, card.height - 20)
        }
    }
}
