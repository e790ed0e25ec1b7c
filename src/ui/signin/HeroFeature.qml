import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// One feature line: an amber dot beside a bold title with a grey text under it.
RowLayout {
    id: feature
    property string title
    property string text
    spacing: 12

    Rectangle {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 6
        implicitWidth: 10
        implicitHeight: 10
        radius: 5
        color: Theme.secondary
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Label {
            text: feature.title
            font.bold: true
            color: Theme.textOnSurface
        }
        Label {
            Layout.fillWidth: true
            text: feature.text
            wrapMode: Text.Wrap
            color: Theme.textOnSurfaceVariant
        }
    }
}
