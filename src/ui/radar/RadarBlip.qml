import QtQuick
import Noonstride

// One candidate on the radar: a glowing dot centred in a square box, and under it, when shown, the
// place's name and distance. The dot and the label take the tap.
Item {
    id: blip
    property var place
    property real distanceMeters
    property bool isSelected
    property bool showLabel
    // Decided by the radar's model: the distance as written, and the dot's look for this selection.
    property string distanceText
    property real dotDiameter: 12
    property real dotGlowRadius: 12
    property color dotColor
    property real labelMaxWidth: 80

    signal tapped()

    width: 56
    height: 56

    RadarDot {
        id: dot
        objectName: "radarBlipDot"
        anchors.centerIn: parent
        width: implicitWidth
        height: implicitHeight
        diameter: blip.dotDiameter
        glowRadius: blip.dotGlowRadius
        color: blip.dotColor
        Behavior on diameter { NumberAnimation { duration: 180 } }
        Behavior on glowRadius { NumberAnimation { duration: 180 } }
        Behavior on color { ColorAnimation { duration: 180 } }
    }

    // Two lines centred under the dot: the name, then the distance; each cut with an ellipsis.
    Column {
        id: label
        objectName: "radarBlipLabel"
        visible: blip.showLabel
        anchors.horizontalCenter: parent.horizontalCenter
        y: blip.height / 2 + dot.diameter / 2 + 4
        width: Math.min(Math.max(nameLine.implicitWidth, distanceLine.implicitWidth), blip.labelMaxWidth)
        // The label as read: name, line break, distance.
        readonly property string text: nameLine.text + "\n" + distanceLine.text

        Text {
            id: nameLine
            objectName: "radarBlipName"
            width: parent.width
            text: blip.place ? blip.place.name : ""
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            color: Theme.radarText
            font.pixelSize: 11
            font.weight: blip.isSelected ? Font.Bold : Font.Medium
            style: Text.Outline
            styleColor: Theme.radarTextShadow
        }
        Text {
            id: distanceLine
            objectName: "radarBlipDistance"
            width: parent.width
            text: blip.distanceText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            color: Theme.radarText
            font: nameLine.font
            style: Text.Outline
            styleColor: Theme.radarTextShadow
        }
    }

    // The dot and, while it is shown, its label.
    MouseArea {
        objectName: "radarBlipTapArea"
        readonly property real dotSide: Math.max(dot.diameter, 12)
        x: label.visible ? Math.min(label.x, (blip.width - dotSide) / 2) : (blip.width - dotSide) / 2
        y: (blip.height - dotSide) / 2
        width: label.visible ? Math.max(label.width, dotSide) : dotSide
        height: label.visible ? label.y + label.height - y : dotSide
        onClicked: blip.tapped()
    }
}
