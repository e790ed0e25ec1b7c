import QtQuick
import QtQuick.Shapes

// A large circular glow fading to transparent at its rim.
Shape {
    id: orb
    property color color
    property real size: 400

    width: size
    height: size
    ShapePath {
        strokeWidth: -1
        fillGradient: RadialGradient {
            centerX: orb.size / 2; centerY: orb.size / 2
            centerRadius: orb.size / 2
            focalX: centerX; focalY: centerY
            GradientStop { position: 0; color: Qt.rgba(orb.color.r, orb.color.g, orb.color.b, 0.28) }
            GradientStop { position: 1; color: Qt.rgba(orb.color.r, orb.color.g, orb.color.b, 0) }
        }
        PathAngleArc {
            centerX: orb.size / 2; centerY: orb.size / 2
            radiusX: orb.size / 2; radiusY: orb.size / 2
            startAngle: 0; sweepAngle: 360
        }
    }
}
