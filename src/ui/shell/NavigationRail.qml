import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// The wide layout's destinations: a column at the left with all labels shown.
Pane {
    id: rail
    objectName: "navigationRail"
    property var destinations: []
    property int currentIndex: 0
    property var iconFor
    signal activated(int index)

    padding: 12
    background: Rectangle { color: Theme.surface }

    ColumnLayout {
        spacing: 8
        anchors.top: parent.top
        Repeater {
            model: rail.destinations
            delegate: NavigationDestination {
                required property int index
                required property var modelData
                objectName: "rail_" + modelData.label
                label: modelData.label
                iconSource: rail.iconFor(modelData.icon, index === rail.currentIndex)
                selected: index === rail.currentIndex
                onClicked: rail.activated(index)
            }
        }
    }
}
