import QtQuick
import QtTest
import Tavio

// The text-input alert's buttons: a click picks one as Select does.
Item {
    id: root
    width: 1920
    height: 1080

    FocusScope {
        id: opener
        anchors.fill: parent
        focus: true
    }

    TextAlertPresenter {
        id: presenter
        alert: TextAlert {
            id: alert
            title: "OpenSubtitles"
            accept: "OK"
            textFields: [ TextAlertField { placeholder: "Username" } ]
        }
    }

    SignalSpy { id: accepted; target: alert; signalName: "accepted" }

    TestCase {
        name: "TextAlert"
        when: windowShown

        function init() {
            accepted.clear()
            opener.forceActiveFocus()
            presenter.isPresented = true
            tryVerify(() => presenter.opened, patience)
        }

        function button(from, title) {
            if (!from)
                return null
            if (from.picked !== undefined && from.text === title)
                return from
            for (let i = 0; i < from.children.length; ++i) {
                const found = button(from.children[i], title)
                if (found)
                    return found
            }
            return null
        }

        function test_aClickPicksAsSelectDoes_data() {
            return [
                { tag: "Select on OK", title: "OK", click: false, accepts: 1 },
                { tag: "a click on OK", title: "OK", click: true, accepts: 1 },
                { tag: "Select on Cancel", title: Texts.localized("button_cancel"), click: false, accepts: 0 },
                { tag: "a click on Cancel", title: Texts.localized("button_cancel"), click: true, accepts: 0 },
            ]
        }
        function test_aClickPicksAsSelectDoes(data) {
            const picked = button(presenter.contentItem, data.title)
            verify(picked)
            if (data.click) {
                mouseClick(picked)
            } else {
                picked.forceActiveFocus()
                keyClick(Qt.Key_Return)
            }
            verify(!presenter.isPresented)
            compare(accepted.count, data.accepts)
            tryVerify(() => !presenter.opened, patience)
            tryVerify(() => opener.activeFocus, patience)
        }
    }
}
