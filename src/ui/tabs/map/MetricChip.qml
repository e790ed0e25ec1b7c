import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Noonstride

// A small figure of the map: its icon, "label: " and the value in bold.
Rectangle {
    id: chip
    property string iconName
    property string label
    property string value

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 34
    radius: height / 2
    color: Theme.tileGround
    border.color: Theme.neutralBorder
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + value

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            source: chip.iconName.length > 0 ? Theme.icon(chip.iconName) : ""
            sourceSize: Qt.size(16, 16)
            color: Theme.primary
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label + ": "
            color: Theme.textOnSurfaceVariant
            font.pixelSize: 13
        }
        Label {
            objectName: "metricValue"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.value
            color: Theme.textOnSurface
            font.pixelSize: 13
            font.weight: Font.Bold
        }
    }
}
