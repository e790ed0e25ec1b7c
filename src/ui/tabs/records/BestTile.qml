import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Noonstride

// One tile of the "Best" card: a medal, the caption with the place's name, and the value at the right end
// (empty when there is no record yet).
Rectangle {
    id: tile
    property string text
    property string value

    implicitHeight: Math.max(row.implicitHeight + 24, 56)
    radius: 18
    color: Theme.tileGround
    border.color: Theme.neutralBorder
    Accessible.role: Accessible.StaticText
    Accessible.name: value.length > 0 ? text + " " + value : text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 32
            implicitHeight: 32
            radius: 16
            color: Theme.missingGround
            IconImage {
                anchors.centerIn: parent
                source: Theme.icon("medal")
                sourceSize: Qt.size(18, 18)
                color: Theme.secondary
            }
        }
        Label {
            objectName: "bestTileText"
            Layout.fillWidth: true
            text: tile.text
            color: Theme.textOnSurface
            font.pixelSize: 15
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        Label {
            objectName: "bestTileValue"
            visible: tile.value.length > 0
            text: tile.value
            color: Theme.primary
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
    }
}
