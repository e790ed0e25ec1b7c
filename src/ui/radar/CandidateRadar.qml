import QtQuick
import QtQuick.Layouts
import Noonstride

// The places around the base the way a ship's radar shows contacts: north up, farther places farther
// out. Stateless: the host passes the base, the candidates (maps in the records' JSON form) and the
// selected id, and stores the id of the place that `selected` hands back.
Item {
    id: radar
    property var baseLocation: null
    property var candidates: []
    property var selectedPlaceId: null

    // The tapped place, the very object of `candidates`.
    signal selected(var place)

    CandidateRadarModel {
        id: radarModel
        baseLocation: radar.baseLocation
        candidates: radar.candidates
        selectedPlaceId: radar.selectedPlaceId
        areaSize: Qt.size(area.width, area.height)
    }

    Text {
        objectName: "radarEmptyText"
        visible: !radarModel.hasContent
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "基準地点と候補があるとレーダー形式で表示されます。"
        color: Theme.textOnSurfaceVariant
        font.pixelSize: 14
    }

    Rectangle {
        objectName: "radarCard"
        visible: radarModel.hasContent
        anchors.fill: parent
        radius: 24
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.radarGroundTop }
            GradientStop { position: 1; color: Theme.radarGroundBottom }
        }
        border.color: Theme.radarBorder

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Image {
                    source: "qrc:/qt/qml/Noonstride/icons/radar.svg"
                    sourceSize: Qt.size(20, 20)
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                }
                Text {
                    objectName: "radarHeaderTitle"
                    Layout.fillWidth: true
                    text: radarModel.headerTitle
                    elide: Text.ElideRight
                    color: Theme.radarText
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "radarRangeCaption"
                    text: radarModel.rangeCaption
                    color: Theme.radarMutedText
                    font.pixelSize: 12
                }
            }

            Item {
                id: area
                objectName: "radarArea"
                Layout.fillWidth: true
                Layout.fillHeight: true

                Item {
                    id: square
                    objectName: "radarSquare"
                    x: radarModel.square.x
                    y: radarModel.square.y
                    width: radarModel.square.width
                    height: radarModel.square.height

                    RadarPainter {
                        anchors.fill: parent
                    }

                    Repeater {
                        model: radarModel
                        RadarBlip {
                            objectName: "radarBlip" + model.candidateIndex
                            x: model.blipX
                            y: model.blipY
                            place: model.place
                            distanceMeters: model.distanceMeters
                            isSelected: model.isSelected
                            showLabel: model.showLabel
                            distanceText: model.distanceText
                            dotDiameter: model.dotDiameter
                            dotGlowRadius: model.dotGlowRadius
                            dotColor: model.dotColor
                            labelMaxWidth: radarModel.labelMaxWidth
                            onTapped: radar.selected(radar.candidates[model.candidateIndex])
                        }
                    }

                    // The base: drawn over the dots, but lets taps through to them.
                    RadarDot {
                        objectName: "radarBaseDot"
                        x: square.width / 2 - width / 2
                        y: square.height / 2 - height / 2
                        width: implicitWidth
                        height: implicitHeight
                        diameter: radarModel.baseDiameter
                        glowRadius: radarModel.baseGlowRadius
                        color: radarModel.baseColor
                    }
                }
            }

            Flow {
                objectName: "radarLegend"
                Layout.fillWidth: true
                spacing: 16
                Repeater {
                    model: radarModel.legend
                    RadarLegend {
                        objectName: "radarLegend" + modelData.label
                        label: modelData.label
                        color: modelData.color
                    }
                }
            }
        }
    }
}
