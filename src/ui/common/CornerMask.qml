import QtQuick
import QtQuick.Shapes
import Noonstride

// Rounds the corners of what lies under it (a map) by painting the ground colour outside the arcs: a
// mask that every renderer draws, the software one included.
Item {
    id: mask
    property real radius: 18
    property color color: Theme.cardGround
    property color borderColor: Theme.neutralBorder

    Repeater {
        model: 4
        delegate: Shape {
            required property int index
            readonly property bool atRight: index === 1 || index === 2
            readonly property bool atBottom: index >= 2
            x: atRight ? mask.width - mask.radius : 0
            y: atBottom ? mask.height - mask.radius : 0
            width: mask.radius
            height: mask.radius
            // The arc's corner of the square is turned to face the item's corner.
            transform: Rotation {
                origin.x: mask.radius / 2
                origin.y: mask.radius / 2
                angle: index * 90
            }
            ShapePath {
                fillColor: mask.color
                strokeColor: "transparent"
                startX: 0; startY: 0
                PathLine { x: mask.radius; y: 0 }
                PathArc { x: 0; y: mask.radius; radiusX: mask.radius; radiusY: mask.radius; direction: PathArc.Counterclockwise }
                PathLine { x: 0; y: 0 }
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: mask.radius
        color: "transparent"
        border.color: mask.borderColor
    }
}
