import QtQuick
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects

// A point on a map: a pill with its name over a location pin, both in the colour that tells the kind of
// point. Fills the marker box it is placed in; taps are left to whoever places it.
Item {
    id: marker
    property string label
    property color color: Theme.candidateMarker
    property bool isSelected: false

    readonly property real pillPadding: 8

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

        // The glyph of icons/pin_filled.svg, drawn as a path so that it takes the colour exactly.
        Shape {
            id: pin
            objectName: "markerPin"
            anchors.horizontalCenter: parent.horizontalCenter
            height: marker.isSelected ? 30 : 24
            width: height
            layer.enabled: true
            layer.samples: 4
            antialiasing: true
            ShapePath {
                scale: Qt.size(pin.width / 24, pin.height / 24)
                fillColor: Qt.rgba(marker.color.r, marker.color.g, marker.color.b, 1)
                fillRule: ShapePath.OddEvenFill
                strokeWidth: -1
                PathSvg {
                    path: "M12 22.5C12 22.5 4 15 4 9.5a8 8 0 0 1 16 0c0 5.5-8 13-8 13zM12 6.5a3 3 0 1 0 0 6 3 3 0 0 0 0-6z"
                }
            }
        }
    }
}
