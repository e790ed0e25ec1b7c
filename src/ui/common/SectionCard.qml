import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
// Qualified: its LinearGradient would otherwise hide the Shapes gradient used for the ground.
import Qt5Compat.GraphicalEffects as Effects

// A titled panel: title, subtitle and content one under the other, on a soft diagonal gradient.
Item {
    id: card
    property string title
    property string subtitle
    default property alias content: body.data

    implicitWidth: column.implicitWidth + 40
    implicitHeight: column.implicitHeight + 40

    // The shadow reads the ground through a plain wrapper: given the layered Shape itself, it would widen
    // that layer's source rectangle by the blur margin and the ground would be drawn squeezed inside it.
    Effects.DropShadow {
        anchors.fill: groundBox
        source: groundBox
        verticalOffset: 14
        radius: 24
        samples: 49
        color: Theme.cardShadow
    }

    Item {
        id: groundBox
        anchors.fill: parent

        Shape {
            id: ground
            anchors.fill: parent
            layer.enabled: true
            layer.samples: 4
            readonly property real r: Math.min(28, width / 2, height / 2)
            ShapePath {
                strokeWidth: 1
                strokeColor: Theme.cardStroke
                fillGradient: LinearGradient {
                    x1: 0; y1: 0
                    x2: ground.width; y2: ground.height
                    GradientStop { position: 0; color: "white" }
                    GradientStop { position: 1; color: Theme.cardGradientEnd }
                }
                startX: ground.r; startY: 0
                PathLine { x: ground.width - ground.r; y: 0 }
                PathArc { x: ground.width; y: ground.r; radiusX: ground.r; radiusY: ground.r }
                PathLine { x: ground.width; y: ground.height - ground.r }
                PathArc { x: ground.width - ground.r; y: ground.height; radiusX: ground.r; radiusY: ground.r }
                PathLine { x: ground.r; y: ground.height }
                PathArc { x: 0; y: ground.height - ground.r; radiusX: ground.r; radiusY: ground.r }
                PathLine { x: 0; y: ground.r }
                PathArc { x: ground.r; y: 0; radiusX: ground.r; radiusY: ground.r }
            }
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Label {
                text: card.title
                font.pixelSize: 24
                font.weight: Font.Normal
                color: Theme.textOnSurface
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                text: card.subtitle
                visible: text.length > 0
                color: Theme.textOnSurfaceVariant
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        // Without content the card ends 20 below the subtitle, as it starts 20 above the title.
        Item {
            id: body
            visible: children.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
