import QtQuick
import Tavio

// The custom tab bar: one button per visible tab, centred, then a thin green divider and the
// settings button at the right end, on black. The row follows the manager's selection, shows the
// titles (not the settings title) while one of its buttons has the focus, and moves the focus onto
// the selected tab when the manager asks. Focus entering the row lands on the selected tab.
//   TabBarView { model: screenModel.makeTabBarView(shell) }
FocusScope {
    id: row

    required property TabBarViewModel model
    readonly property bool isTitleVisible: activeFocus
    // The tab whose button holds the focus; -1 when none does.
    readonly property int focusedItem: focusedButton()

    // The buttons sit below the top's safe margin, which a TV with overscan cuts.
    height: Theme.sizes.safeMarginVertical + 90

    // Puts the focus on a tab's button (the selected one when focus enters the row).
    function focusItem(item) {
        for (let i = 0; i < buttons.count; ++i) {
            const button = buttons.itemAt(i)
            if (button && button.item === item) {
                button.forceActiveFocus()
                return
            }
        }
        if (item === row.model.settingsItem)
            settingsButton.forceActiveFocus()
    }
    function focusSelected() { focusItem(row.model.selectedItem) }

    onActiveFocusChanged: {
        // Enter on the selected tab, whatever button held the focus last time.
        if (activeFocus && !buttonsHaveFocus())
            focusSelected()
    }
    // Read afresh, not from `focusedItem`: it is asked while the focus is still moving.
    function buttonsHaveFocus() { return row.focusedButton() >= 0 }
    function focusedButton() {
        if (settingsButton.activeFocus)
            return row.model.settingsItem
        for (let i = 0; i < buttons.count; ++i) {
            const button = buttons.itemAt(i)
            if (button && button.activeFocus)
                return button.item
        }
        return -1
    }

    Connections {
        target: row.model
        function onFocusRequested(item) { row.focusItem(item) }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Row {
        id: tabs
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: -(settingsGroup.width + 10) / 2
        anchors.verticalCenterOffset: (Theme.sizes.safeMarginVertical + 2) / 2

        Repeater {
            id: buttons
            model: row.model.items
            TabBarItemView {
                required property int modelData
                required property int index
                objectName: "tabButton" + modelData
                item: modelData
                symbol: row.model.symbol(modelData)
                title: Texts.tabBarItemTitle(modelData)
                isSelected: modelData === row.model.selectedItem
                isTitleVisible: row.isTitleVisible
                onTapped: row.model.select(modelData)
                KeyNavigation.right: index < buttons.count - 1 ? buttons.itemAt(index + 1) : settingsButton
                KeyNavigation.left: index > 0 ? buttons.itemAt(index - 1) : null
            }
        }
    }

    Row {
        id: settingsGroup
        anchors.right: parent.right
        anchors.rightMargin: Theme.sizes.safeMarginHorizontal
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: (Theme.sizes.safeMarginVertical + 2) / 2
        height: parent.height - Theme.sizes.safeMarginVertical - 2
        spacing: 10

        Rectangle {
            width: 2
            height: parent.height - 20
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(0, 1, 0, 0.6)
        }
        TabBarItemView {
            id: settingsButton
            objectName: "tabButton" + row.model.settingsItem
            anchors.verticalCenter: parent.verticalCenter
            item: row.model.settingsItem
            symbol: row.model.symbol(row.model.settingsItem)
            title: Texts.tabBarItemTitle(row.model.settingsItem)
            isSelected: row.model.settingsItem === row.model.selectedItem
            isTitleVisible: false
            onTapped: row.model.select(row.model.settingsItem)
            KeyNavigation.left: buttons.count > 0 ? buttons.itemAt(buttons.count - 1) : null
        }
    }
}
