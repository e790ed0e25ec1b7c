import QtQuick

// One legend entry: a dot of the kind's colour followed by its name.
Row {
    id: entry
    property string label
    property color color

    spacing: 6
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 10
        height: 10
        radius: 5
        color: entry.color
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: entry.label
        color: Theme.radarLegendText
        font.pixelSize: 12
    }
}
