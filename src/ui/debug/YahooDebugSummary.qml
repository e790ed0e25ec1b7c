import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// The eight lines of a Yahoo candidate's debug summary in a beige box: "label: value" each.
Rectangle {
    id: summary
    // A list of {label, value}.
    property var lines: []
    property real lineSpacing: 6

    implicitWidth: column.implicitWidth + 24
    implicitHeight: column.implicitHeight + 24
    radius: 16
    color: Theme.beigeGround

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: summary.width - 24
        spacing: summary.lineSpacing

        Label {
            Layout.fillWidth: true
            text: "Debug Summary"
            color: Theme.textOnSurface
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        Repeater {
            model: summary.lines
            delegate: Label {
                required property var modelData
                Layout.fillWidth: true
                text: modelData.label + ": " + modelData.value
                color: Theme.textOnSurfaceVariant
                font.pixelSize: 13
                wrapMode: Text.WrapAnywhere
                textFormat: Text.PlainText
            }
        }
    }
}
