import QtQuick
import QtQuick.Shapes
import Noonstride

// Decorative: a soft warm diagonal gradient with three large glows partly outside the edges.
Item {
    id: background
    enabled: false

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: background.width; y2: background.height
                GradientStop { position: 0; color: Theme.signInGroundStart }
                GradientStop { position: 0.5; color: Theme.signInGroundMiddle }
                GradientStop { position: 1; color: Theme.signInGroundEnd }
            }
            PathLine { x: background.width; y: 0 }
            PathLine { x: background.width; y: background.height }
            PathLine { x: 0; y: background.height }
            PathLine { x: 0; y: 0 }
        }
    }
    BackdropOrb {
        color: Theme.signInOrbAmber
        size: 420
        x: -size * 0.35
        y: -size * 0.4
    }
    BackdropOrb {
        color: Theme.signInOrbMint
        size: 360
        x: background.width - size * 0.6
        y: background.height * 0.25
    }
    BackdropOrb {
        color: Theme.primary
        size: 480
        x: background.width - size * 0.55
        y: background.height - size * 0.45
    }
}
