import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Noonstride

// The sheet's title over a status box that tells live whether everything required is entered.
ColumnLayout {
    id: header
    property string title
    property var missingLabels: []
    property string statusText
    property bool complete: false

    spacing: 12

    Label {
        objectName: "sheetTitle"
        Layout.fillWidth: true
        text: header.title
        color: Theme.textOnSurface
        font.pixelSize: 24
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }

    Rectangle {
        objectName: "requiredStatus"
        Layout.fillWidth: true
        implicitHeight: statusRow.implicitHeight + 24
        radius: 14
        color: header.complete ? Theme.selectedGround : Theme.missingGround
        border.width: 1
        border.color: header.complete ? Theme.doneBorder : Theme.missingBorder
        Accessible.role: Accessible.StaticText
        Accessible.name: header.statusText

        RowLayout {
            id: statusRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
            IconImage {
                objectName: "requiredStatusIcon"
                Layout.alignment: Qt.AlignTop
                source: Theme.icon(header.complete ? "check_circle" : "info")
                sourceSize: Qt.size(20, 20)
                color: header.complete ? Theme.primary : Theme.secondary
            }
            Label {
                objectName: "requiredStatusText"
                Layout.fillWidth: true
                text: header.statusText
                color: header.complete ? Theme.primary : Theme.secondary
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
    }
}
