pragma Singleton
import QtQuick

// The light theme shared by every screen.
QtObject {
    readonly property color primary: "#0F766E"
    readonly property color secondary: "#B45309"
    readonly property color error: "#B42318"
    readonly property color surface: "#FFFBF5"
    readonly property color pageBackground: "#F3EEE2"
    readonly property color textOnSurface: "#1F1B16"
    readonly property color textOnSurfaceVariant: "#5F5A50"

    readonly property color card: Qt.rgba(1, 1, 1, 0.88)
    readonly property real cardRadius: 28
    readonly property color cardBorder: Qt.rgba(0, 0, 0, 0.08)
    readonly property color cardGradientEnd: "#F4EFE6"

    readonly property color fieldFill: Qt.rgba(1, 1, 1, 0.82)
    readonly property color fieldOutline: "#D7D1C3"
    readonly property real fieldOutlineWidth: 1
    readonly property real fieldFocusedOutlineWidth: 1.4
    readonly property real fieldPadding: 16

    readonly property color tagGround: "#EBF5F4"

    readonly property int animationDuration: 200
}
