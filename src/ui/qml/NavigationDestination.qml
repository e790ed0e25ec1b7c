import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// One destination: an icon in a pill that fills when selected, with its label below.
AbstractButton {
    id: destination
    property string label
    property url iconSource
    property bool selected: false

    implicitWidth: Math.max(72, content.implicitWidth + 16)
    implicitHeight: content.implicitHeight + 12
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
            color: destination.selected ? Theme.tagGround : (destination.hovered ? Qt.rgba(0, 0, 0, 0.04) : "transparent")
            Behavior on color { ColorAnimation { duration: Theme.animationDuration } }
            Image {
                anchors.centerIn: parent
                source: destination.iconSource
                sourceSize: Qt.size(24, 24)
                layer.enabled: true
                layer.effect: null
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: destination.label
            font.pixelSize: 12
            font.weight: destination.selected ? Font.DemiBold : Font.Normal
            color: destination.selected ? Theme.primary : Theme.textOnSurfaceVariant
        }
    }
}
