import QtQuick
import QtQuick.Controls.impl
import Qt5Compat.GraphicalEffects

// A point on a map: a pill with its name over a location pin, both in the colour that tells the kind of
// point. Fills the marker box it is placed in; taps are left to whoever places it.
Item {
    id: marker
    property string label
    property color color: Theme.candidateMarker
    property bool isSelected: false

    readonly property real pillPadding: 8
    // The pill's shadow is a shader effect, which the software renderer cannot draw: there it has none.
    readonly property bool effects: GraphicsInfo.api !== GraphicsInfo.Software

    implicitWidth: 140
    implicitHeight: 64

    Column {
        anchors.centerIn: parent
        spacing: 2

        Item {
            id: pillBox
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(labelText.implicitWidth + 2 * marker.pillPadding, marker.width)
            height: 22

            DropShadow {
                visible: marker.effects
                anchors.fill: pill
                source: pill
                verticalOffset: 2
                radius: 6
                samples: 13
                color: Theme.markerShadow
            }
            Rectangle {
                id: pill
                objectName: "markerPill"
                anchors.fill: parent
                radius: height / 2
                color: Qt.rgba(marker.color.r, marker.color.g, marker.color.b,
                               marker.color.a * (marker.isSelected ? 1 : 0.9))
            }
            Text {
                id: labelText
                objectName: "markerLabel"
                anchors.centerIn: parent
                width: pillBox.width - 2 * marker.pillPadding
                text: marker.label
                color: "white"
                font.pixelSize: 12
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }

        // The location pin in the colour of the kind. An image rather than a layered shape: every
        // renderer draws it smooth and clipped to the map, and the software renderer redraws a layer on
        // every frame.
        IconImage {
            id: pin
            objectName: "markerPin"
            anchors.horizontalCenter: parent.horizontalCenter
            height: marker.isSelected ? 30 : 24
            width: height
            sourceSize: Qt.size(width, height)
            source: Theme.icon("pin_filled")
            color: Qt.rgba(marker.color.r, marker.color.g, marker.color.b, 1)
        }
    }
}
