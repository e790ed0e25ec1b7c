import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// A small street map to pick the base point: a click that is not a drag selects the clicked point, and
// the blue "Base" pin marks the selected one. Starts on the selected point at zoom 16, else on Tokyo
// Station at zoom 12.
ColumnLayout {
    id: picker
    property TileSource tileSource: null
    // NaN when no point is selected.
    property real selectedLat: NaN
    property real selectedLng: NaN
    readonly property bool hasPoint: !isNaN(selectedLat) && !isNaN(selectedLng)
    signal select(real lat, real lng)

    spacing: 8

    Label {
        text: "地図で基準地点を選択"
        color: Theme.textOnSurface
        font.pixelSize: 15
        font.weight: Font.Medium
    }
    Label {
        Layout.fillWidth: true
        text: "住所候補がうまく出ない場合は、地図をタップして緯度経度を設定できます。"
        color: Theme.textOnSurfaceVariant
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }

    Item {
        Layout.fillWidth: true
        implicitHeight: 260

        MapCamera {
            id: camera
        }

        TileMap {
            id: map
            objectName: "basePickerMap"
            anchors.fill: parent
            tileSource: picker.tileSource
            camera: camera
            // Read once, when the map is created.
            initialLatitude: picker.hasPoint ? picker.selectedLat : 35.681236
            initialLongitude: picker.hasPoint ? picker.selectedLng : 139.767125
            initialZoom: picker.hasPoint ? 16 : 12
            Accessible.name: "地図で基準地点を選択"
            onTapped: (latitude, longitude) => picker.select(latitude, longitude)

            MapMarkerItem {
                objectName: "basePointMarker"
                visible: picker.hasPoint
                latitude: picker.hasPoint ? picker.selectedLat : 0
                longitude: picker.hasPoint ? picker.selectedLng : 0
                width: 120
                height: 56
                MapMarker {
                    anchors.fill: parent
                    label: "Base"
                    color: Theme.baseMarker
                    isSelected: true
                }
            }
        }

        CornerMask {
            anchors.fill: parent
            radius: 18
        }
    }
}
