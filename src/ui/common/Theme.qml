pragma Singleton
import QtQuick

// The light theme shared by every screen: one place for every colour, radius and duration.
QtObject {
    readonly property color primary: "#0F766E"
    readonly property color textOnPrimary: "white"
    readonly property color primaryMuted: Qt.rgba(15 / 255, 118 / 255, 110 / 255, 0.55)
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
    // The card's ground half-way along its gradient: what shows around rounded content.
    readonly property color cardGround: "#FAF7F2"
    readonly property color cardShadow: Qt.rgba(0, 0, 0, 0.08)
    readonly property color cardStroke: Qt.rgba(0, 0, 0, 0.06)

    readonly property color fieldFill: Qt.rgba(1, 1, 1, 0.82)
    readonly property color fieldOutline: "#D7D1C3"
    // Outlined buttons and chips.
    readonly property color outline: "#A39B8D"
    readonly property real fieldOutlineWidth: 1
    readonly property real fieldFocusedOutlineWidth: 1.4
    readonly property real fieldPadding: 16
    readonly property real fieldRadius: 12
    readonly property color readOnlyFieldFill: Qt.rgba(1, 1, 1, 0.5)

    readonly property color tagGround: "#EBF5F4"
    // Tonal buttons and selected chips.
    readonly property color tonalGround: "#D5ECE9"
    readonly property color disabledGround: Qt.rgba(0.12, 0.11, 0.09, 0.12)
    readonly property color disabledText: Qt.rgba(0.12, 0.11, 0.09, 0.38)
    readonly property color hoverOverlay: Qt.rgba(0, 0, 0, 0.04)
    readonly property color pressedOverlay: Qt.rgba(0, 0, 0, 0.10)

    // Tiles and rows that can be selected.
    readonly property color selectedBorder: "#0D9488"
    readonly property color selectedGround: "#E6F6F3"
    readonly property color neutralBorder: "#DED7CC"
    readonly property color tileGround: "white"
    readonly property color beigeGround: "#F6F0E4"

    // Status boxes: done (teal) and missing (amber).
    readonly property color doneBorder: "#99D8CD"
    readonly property color missingGround: "#FFF7ED"
    readonly property color missingBorder: "#F7C58A"

    readonly property color slate: "#475569"
    readonly property color grey: "#64748B"

    // Map pins.
    readonly property color baseMarker: "#1D4ED8"
    readonly property color candidateMarker: "#0D9488"
    readonly property color markerShadow: Qt.rgba(0, 0, 0, 0.28)

    // The radar: a dark screen with pale text.
    readonly property color radarGroundTop: "#0C2A27"
    readonly property color radarGroundBottom: "#071A18"
    readonly property color radarBorder: Qt.rgba(180 / 255, 1, 240 / 255, 0.12)
    readonly property color radarText: "#ECFDF5"
    readonly property color radarMutedText: "#9CC9BF"
    readonly property color radarLegendText: "#CFE8E2"
    readonly property color radarTextShadow: Qt.rgba(0, 0, 0, 0.35)

    // The sign-in screen's warm ground and its glowing orbs.
    readonly property color signInGroundStart: "#FFF7ED"
    readonly property color signInGroundMiddle: "#F8F1E4"
    readonly property color signInGroundEnd: "#EEF6F3"
    readonly property color signInOrbAmber: "#F59E0B"
    readonly property color signInOrbMint: "#2DD4BF"
    readonly property color heroText: "#1C1917"
    readonly property color heroGround: Qt.rgba(1, 1, 1, 0.7)
    readonly property color heroBorder: Qt.rgba(15 / 255, 118 / 255, 110 / 255, 0.18)

    readonly property color scrim: Qt.rgba(0, 0, 0, 0.32)
    readonly property color messageGround: "#2B2A27"
    readonly property color messageText: "#F7F3EA"

    readonly property int animationDuration: 200
    readonly property int selectionDuration: 180

    function icon(name) {
        return "qrc:/qt/qml/Noonstride/icons/" + name + ".svg"
    }
}
