import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Noonstride

// A row of choice chips of which exactly one is selected. Tapping a chip (also the selected one) hands
// its index to `activated`; the owner keeps `currentIndex`. Left and Right move the choice when a chip
// has the keyboard focus.
Flow {
    id: chips
    property var options: []
    property int currentIndex: 0
    property string accessibleName: ""
    signal activated(int index)

    spacing: 12
    Accessible.role: Accessible.List
    Accessible.name: accessibleName

    Repeater {
        id: repeater
        model: chips.options
        delegate: AbstractButton {
            id: chip
            required property int index
            required property string modelData
            readonly property bool selected: index === chips.currentIndex
            objectName: "chip_" + index
            text: modelData
            checkable: false
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            implicitHeight: 36
            implicitWidth: chipRow.implicitWidth + 28
            Accessible.role: Accessible.RadioButton
            Accessible.name: modelData
            Accessible.checked: selected
            onClicked: chips.activated(index)
            Keys.onLeftPressed: chips.step(index, -1)
            Keys.onRightPressed: chips.step(index, 1)

            contentItem: Item {
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    IconImage {
                        visible: chip.selected
                        anchors.verticalCenter: parent.verticalCenter
                        source: Theme.icon("check")
                        sourceSize: Qt.size(16, 16)
                        color: Theme.primary
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.text
                        color: chip.selected ? Theme.primary : Theme.textOnSurface
                        font.pixelSize: 14
                        font.weight: chip.selected ? Font.DemiBold : Font.Normal
                    }
                }
            }
            background: Rectangle {
                radius: 10
                color: chip.selected ? Theme.tonalGround : (chip.hovered ? Theme.hoverOverlay : "transparent")
                border.width: chip.selected ? 0 : 1
                border.color: Theme.outline
                Behavior on color { ColorAnimation { duration: Theme.animationDuration } }
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -3
                    radius: 13
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.primary
                    visible: chip.visualFocus
                }
            }
        }
    }

    function step(index, delta) {
        const next = index + delta
        if (next < 0 || next >= repeater.count)
            return
        chips.activated(next)
        repeater.itemAt(next).forceActiveFocus(Qt.TabFocusReason)
    }
}
