import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Noonstride

// One ranking row: the rank in a round badge, the place's name and address, its figures as tags, and a
// chevron. The whole row is the tap target; the selected place's row is teal.
AbstractButton {
    id: tile
    required property int rank
    required property string placeId
    required property string name
    required property string address
    required property var tags
    required property bool isSelected

    objectName: "rankTile_" + placeId
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    implicitHeight: content.implicitHeight + 28
    text: name
    Accessible.role: Accessible.Button
    Accessible.name: rank + ". " + name
    Accessible.checked: isSelected

    contentItem: Item {
        RowLayout {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 10
            spacing: 12

            Rectangle {
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: 34
                implicitHeight: 34
                radius: 17
                color: tile.isSelected ? Theme.primary : Theme.tagGround
                Label {
                    anchors.centerIn: parent
                    text: tile.rank
                    color: tile.isSelected ? Theme.textOnPrimary : Theme.primary
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    Layout.fillWidth: true
                    text: tile.name
                    color: Theme.textOnSurface
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    visible: tile.address.length > 0
                    text: tile.address
                    color: Theme.textOnSurfaceVariant
                    font.pixelSize: 13
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: tile.tags
                        // On the selected row's pale teal the tags stand out in white.
                        delegate: Tag {
                            required property string modelData
                            label: modelData
                            color: tile.isSelected ? Theme.tileGround : Theme.tagGround
                        }
                    }
                }
            }
            IconImage {
                Layout.alignment: Qt.AlignVCenter
                source: Theme.icon("chevron_right")
                sourceSize: Qt.size(20, 20)
                color: Theme.textOnSurfaceVariant
            }
        }
    }

    background: Rectangle {
        radius: 18
        color: tile.isSelected ? Theme.selectedGround : Theme.tileGround
        border.width: 1
        border.color: tile.isSelected ? Theme.primary : Theme.neutralBorder
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: tile.down ? Theme.pressedOverlay : (tile.hovered ? Theme.hoverOverlay : "transparent")
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 2
            border.color: Theme.primary
            visible: tile.visualFocus
        }
    }
}
