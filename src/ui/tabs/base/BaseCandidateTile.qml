import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Noonstride

// One base candidate: its title (with a check when it filled the form), its address and its tags. The
// whole tile is the button.
AbstractButton {
    id: tile
    property string title
    property string address
    property var tags: []
    property bool isSelected: false

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitHeight: column.implicitHeight + 28
    padding: 14
    Accessible.name: title
    Accessible.role: Accessible.Button
    Accessible.checked: isSelected

    background: Rectangle {
        radius: 16
        color: tile.isSelected ? Theme.selectedGround : (tile.hovered ? Theme.beigeGround : Theme.tileGround)
        border.width: tile.isSelected ? 2 : 1
        border.color: tile.isSelected ? Theme.selectedBorder : Theme.neutralBorder
        Behavior on color { ColorAnimation { duration: Theme.selectionDuration } }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: 19
            color: "transparent"
            border.width: 2
            border.color: Theme.primary
            visible: tile.visualFocus
        }
    }

    contentItem: ColumnLayout {
        id: column
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Label {
                text: tile.title
                color: Theme.textOnSurface
                font.pixelSize: 16
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                Layout.fillWidth: implicitWidth > tile.availableWidth - 24
            }
            IconImage {
                objectName: "selectedCheck"
                visible: tile.isSelected
                source: Theme.icon("check_circle")
                sourceSize: Qt.size(18, 18)
                color: Theme.selectedBorder
            }
            Item { Layout.fillWidth: true }
        }
        Label {
            Layout.fillWidth: true
            text: tile.address
            color: Theme.textOnSurfaceVariant
            font.pixelSize: 13
            elide: Text.ElideRight
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: tile.tags
                delegate: Tag {
                    required property string modelData
                    label: modelData
                }
            }
        }
    }
}
