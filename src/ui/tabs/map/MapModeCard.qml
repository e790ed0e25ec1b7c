import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Noonstride

// One of the two mode cards: its icon, title and subtitle; the selected card is teal with a check mark
// in place of its icon. Tapping it (also when selected) hands its mode back through `clicked`.
AbstractButton {
    id: card
    property string iconName
    property string subtitle
    property bool selected: false

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    implicitHeight: Math.max(72, content.implicitHeight + 28)
    Accessible.role: Accessible.RadioButton
    Accessible.name: text
    Accessible.description: subtitle
    Accessible.checked: selected

    readonly property color accent: selected ? Theme.primary : Theme.slate

    contentItem: Item {
        RowLayout {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12

            Rectangle {
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: 36
                implicitHeight: 36
                radius: 10
                color: card.selected ? Theme.primary : "transparent"
                Behavior on color { ColorAnimation { duration: Theme.selectionDuration; easing.type: Easing.OutCubic } }
                IconImage {
                    anchors.centerIn: parent
                    source: card.selected ? Theme.icon("check") : (card.iconName.length > 0 ? Theme.icon(card.iconName) : "")
                    sourceSize: Qt.size(22, 22)
                    color: card.selected ? "white" : Theme.slate
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: card.text
                    color: card.accent
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Behavior on color { ColorAnimation { duration: Theme.selectionDuration; easing.type: Easing.OutCubic } }
                }
                Label {
                    Layout.fillWidth: true
                    text: card.subtitle
                    color: card.selected ? Theme.primary : Theme.grey
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    Behavior on color { ColorAnimation { duration: Theme.selectionDuration; easing.type: Easing.OutCubic } }
                }
            }
        }
    }

    background: Rectangle {
        radius: 18
        color: card.selected ? Theme.selectedGround : Theme.tileGround
        border.width: card.selected ? 1.8 : 1
        border.color: card.selected ? Theme.primary : Theme.neutralBorder
        Behavior on color { ColorAnimation { duration: Theme.selectionDuration; easing.type: Easing.OutCubic } }
        Behavior on border.color { ColorAnimation { duration: Theme.selectionDuration; easing.type: Easing.OutCubic } }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: card.down ? Theme.pressedOverlay : (card.hovered ? Theme.hoverOverlay : "transparent")
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 2
            border.color: Theme.primary
            visible: card.visualFocus
        }
    }
}
