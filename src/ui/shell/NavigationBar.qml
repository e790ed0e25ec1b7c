import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// The narrow layout's destinations: a bar at the bottom.
Pane {
    id: bar
    objectName: "navigationBar"
    property var destinations: []
    property int currentIndex: 0
    property var iconFor
    signal activated(int index)

    padding: 6
    background: Rectangle {
        color: Theme.surface
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.fieldOutline
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: bar.destinations
            delegate: NavigationDestination {
                required property int index
                required property var modelData
                objectName: "bar_" + modelData.label
                Layout.fillWidth: true
                label: modelData.label
                iconSource: bar.iconFor(modelData.icon, index === bar.currentIndex)
                selected: index === bar.currentIndex
                onClicked: bar.activated(index)
            }
        }
    }
}
