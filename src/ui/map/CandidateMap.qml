import QtQuick
import QtQuick.Shapes
import Noonstride

// The street map of a list of places: OpenStreetMap tiles, a "Base" pin for the base location, a pin with
// a name pill for every candidate and a dashed line from the base to the selected candidate. Owns no
// data: the hosting tab keeps the camera (`mapController`), moves it, and keeps the selection.
Item {
    id: candidateMap

    // Kept by the hosting tab for as long as it lives, so that the position survives redrawing.
    property MapCamera mapController: null
    property TileSource tileSource: null
    // {lat, lng, ...} or null.
    property var baseLocation: null
    // Places in the host's order; only id, name, lat and lng are read.
    property var candidates: []
    // Id of the selected place; null, empty or an id no candidate has means nothing is selected.
    property var selectedPlaceId: null

    // The very object of `candidates` whose pin was tapped, also when it is already the selected one.
    signal selected(var place)

    readonly property color baseColor: Theme.baseMarker
    readonly property color candidateColor: Theme.candidateMarker

    readonly property bool hasBase: baseLocation !== null && baseLocation !== undefined
    readonly property string selectionId: selectedPlaceId === null || selectedPlaceId === undefined
                                          ? "" : String(selectedPlaceId)
    // The first candidate with the selected id, or null.
    readonly property var selectedCandidate: {
        if (selectionId === "" || !candidates)
            return null;
        for (let i = 0; i < candidates.length; ++i) {
            if (candidates[i].id === selectionId)
                return candidates[i];
        }
        return null;
    }
    // The base; without one the selected candidate, or else the first.
    readonly property var initialCentre: hasBase ? baseLocation
                                                 : (selectedCandidate ?? (candidates && candidates.length > 0
                                                                          ? candidates[0] : null))

    TileMap {
        id: map
        objectName: "candidateTileMap"
        anchors.fill: parent
        tileSource: candidateMap.tileSource
        camera: candidateMap.mapController
        // The map reads these once, when it is created; redrawing never moves the camera.
        initialLatitude: candidateMap.initialCentre ? Number(candidateMap.initialCentre.lat) : NaN
        initialLongitude: candidateMap.initialCentre ? Number(candidateMap.initialCentre.lng) : NaN
        initialZoom: 15.5

        MapPolyline {
            id: line
            objectName: "selectionLine"
            readonly property bool shown: candidateMap.hasBase && candidateMap.selectedCandidate !== null
            visible: shown
            path: shown ? [{latitude: Number(candidateMap.baseLocation.lat),
                            longitude: Number(candidateMap.baseLocation.lng)},
                           {latitude: Number(candidateMap.selectedCandidate.lat),
                            longitude: Number(candidateMap.selectedCandidate.lng)}]
                        : []
            strokeWidth: 4
            dashLength: 10
            gapLength: 8

            Shape {
                anchors.fill: parent
                layer.enabled: true
                layer.samples: 4
                antialiasing: true
                ShapePath {
                    strokeColor: candidateMap.candidateColor
                    strokeWidth: line.strokeWidth
                    strokeStyle: line.dashPattern.length > 0 ? ShapePath.DashLine : ShapePath.SolidLine
                    dashPattern: line.dashPattern
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    fillColor: "transparent"
                    PathPolyline { path: line.points }
                }
            }
        }

        MapMarkerItem {
            objectName: "baseMarker"
            visible: candidateMap.hasBase
            latitude: candidateMap.hasBase ? Number(candidateMap.baseLocation.lat) : 0
            longitude: candidateMap.hasBase ? Number(candidateMap.baseLocation.lng) : 0
            width: 120
            height: 56
            MapMarker {
                anchors.fill: parent
                label: "Base"
                color: candidateMap.baseColor
                isSelected: false
            }
        }

        // Later markers are stacked above earlier ones: where pins overlap, a tap takes the later place.
        Repeater {
            model: candidateMap.candidates
            MapMarkerItem {
                id: candidateMarker
                required property var modelData
                required property int index
                objectName: "candidateMarker"
                latitude: Number(modelData.lat)
                longitude: Number(modelData.lng)
                width: 140
                height: 64
                MapMarker {
                    anchors.fill: parent
                    visible: candidateMarker.inView
                    label: candidateMarker.modelData.name ?? ""
                    color: candidateMap.candidateColor
                    isSelected: candidateMap.selectionId !== ""
                                && candidateMarker.modelData.id === candidateMap.selectionId
                }
                MouseArea {
                    anchors.fill: parent
                    visible: candidateMarker.inView
                    cursorShape: Qt.PointingHandCursor
                    onClicked: candidateMap.selected(candidateMap.candidates[candidateMarker.index])
                }
            }
        }
    }
}
