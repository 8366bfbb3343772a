import QtQuick
import QtTest
import Tavio

// Text from outside stays inside its own box: a stack of combining marks on a letter paints nothing
// outside the box of the text that shows it, nor outside an alert showing it as its message.
Item {
    id: root
    width: 1920
    height: 1080

    // A letter under a stack of 200 different marks, above it and below it.
    readonly property string marks: "X" + Array.from({length: 200}, (_, i) => String.fromCharCode(0x300 + i % 0x70)).join("")

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    Component {
        id: outsideText
        OutsideText {
            x: 800
            y: 500
            width: 300
            color: "white"
            font.pixelSize: 30
        }
    }
    Component {
        id: plainText // what Qt's own Text does with them, for comparison
        Text {
            x: 800
            y: 500
            width: 300
            color: "white"
            font.pixelSize: 30
        }
    }
    Component {
        id: alertComponent
        AlertDialog {
            title: "Error"
            buttonTitles: ["OK"]
        }
    }

    TestCase {
        name: "OutsideText"
        when: windowShown

        function isLit(image, x, y) {
            return image.red(x, y) > 120 || image.green(x, y) > 120 || image.blue(x, y) > 120
        }
        // Lit pixels in rows [top, bottom) across [left, right).
        function litIn(image, left, right, top, bottom) {
            let lit = 0
            for (let y = Math.max(0, Math.round(top)); y < Math.min(root.height, Math.round(bottom)); y += 2) {
                for (let x = Math.round(left); x < Math.round(right); x += 2)
                    lit += isLit(image, x, y) ? 1 : 0
            }
            return lit
        }

        function test_marksStayInTheirBox_data() {
            return [{tag: "outside text", component: outsideText, clipped: true},
                    {tag: "Qt's own Text", component: plainText, clipped: false}]
        }
        function test_marksStayInTheirBox(data) {
            const text = createTemporaryObject(data.component, root, {text: root.marks})
            waitForRendering(text)
            const image = grabImage(root)
            const outside = litIn(image, text.x, text.x + text.width, text.y - 300, text.y - 2)
                            + litIn(image, text.x, text.x + text.width, text.y + text.height + 2, text.y + text.height + 300)
            verify(litIn(image, text.x, text.x + text.width, text.y, text.y + text.height) > 0, "the letter shows")
            compare(outside === 0, data.clipped, outside + " lit pixels outside the box")
        }

        function findChild(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findChild(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function boxOf(item) {
            const a = item.mapToItem(root, 0, 0)
            return Qt.rect(a.x, a.y, item.width, item.height)
        }

        // The message's marks reach neither the title above it nor the buttons below it.
        function test_anAlertsMessageStaysInItsBox() {
            const alert = createTemporaryObject(alertComponent, root, {message: root.marks})
            alert.show()
            tryCompare(alert, "opened", true, patience)
            waitForRendering(root)
            const image = grabImage(root)
            const title = boxOf(findChild(alert.contentItem, "alertTitle"))
            const message = boxOf(findChild(alert.contentItem, "alertMessage"))
            const buttons = boxOf(findChild(alert.contentItem, "alertButtons"))
            compare(litIn(image, message.x, message.x + message.width, title.y + title.height + 1, message.y - 1), 0)
            compare(litIn(image, message.x, message.x + message.width, message.y + message.height + 1, buttons.y - 1), 0)
            verify(litIn(image, message.x, message.x + message.width, message.y, message.y + message.height) > 0)
            alert.close()
        }
    }
}
