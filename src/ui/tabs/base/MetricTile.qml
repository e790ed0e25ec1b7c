import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// One row of a summary: the label taking the free width at the left, the value at the right.
RowLayout {
    id: tile
    property string label
    property string value
    spacing: 12
    Accessible.name: label + ": " + value

    Label {
        Layout.fillWidth: true
        text: tile.label
        color: Theme.textOnSurfaceVariant
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    Label {
        objectName: "metricValue"
        Layout.maximumWidth: 420
        text: tile.value
        color: Theme.textOnSurface
        font.pixelSize: 16
        font.weight: Font.Medium
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
    }
}
