import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Noonstride

// One destination: an icon in a pill that fills when selected, with its label below. The width does not
// depend on the selection, so choosing a destination never shifts what is beside the navigation.
AbstractButton {
    id: destination
    property string label
    property url iconSource
    property bool selected: false

    readonly property color tint: selected ? Theme.primary : Theme.textOnSurfaceVariant

    implicitWidth: 80
    implicitHeight: content.implicitHeight + 12
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: label
    Accessible.role: Accessible.PageTab
    Accessible.checked: selected

    contentItem: Item {}
    background: Item {}

    ColumnLayout {
        id: content
        anchors.centerIn: parent
        spacing: 4
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 56
            implicitHeight: 32
            radius: 16
            color: destination.selected ? Theme.tagGround : (destination.hovered ? Theme.hoverOverlay : "transparent")
            border.width: destination.visualFocus ? 2 : 0
            border.color: Theme.primary
            Behavior on color { ColorAnimation { duration: Theme.animationDuration } }
            IconImage {
                anchors.centerIn: parent
                source: destination.iconSource
                sourceSize: Qt.size(24, 24)
                color: destination.tint
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: destination.label
            font.pixelSize: 12
            font.weight: destination.selected ? Font.DemiBold : Font.Normal
            color: destination.tint
        }
    }
}
