import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Noonstride

// The places recorded from the current base: the "Map" card with the base, the mode cards and the view
// of the mode (figures, the selected place, the street map beside the radar), then the ranking. One
// virtualised list: the cards are its header and each ranked place a reused row. The state (camera, mode,
// selection) lives as long as the home screen, and both mode views stay alive, so the map keeps its
// camera while the other mode or another tab is shown.
ListView {
    id: tab
    required property NoonstrideController controller
    property TransientMessages messages: null
    property TileSource tileSource: null

    MapTabState {
        id: tabState
        controller: tab.controller
        messages: tab.messages
    }

    readonly property real sideMargin: 20
    // A press on the map pans the map rather than the page.
    property bool mapPressed: false
    // The map and the radar are built the first time the tab shows a place, and then kept: the map keeps
    // its camera, and a home screen that never opens this tab never pays for them.
    property bool overviewBuilt: false
    readonly property bool overviewWanted: visible && tabState.hasBase && tabState.hasEntries
    onOverviewWantedChanged: if (overviewWanted) overviewBuilt = true
    Component.onCompleted: if (overviewWanted) overviewBuilt = true

    model: tabState.ranking
    reuseItems: true
    clip: true
    spacing: 10
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: false
    interactive: !mapPressed
    ScrollBar.vertical: ScrollBar {}

    header: Item {
        width: tab.width
        implicitHeight: cards.implicitHeight + tab.sideMargin + 12

        Column {
            id: cards
            x: tab.sideMargin
            y: tab.sideMargin
            width: parent.width - 2 * tab.sideMargin
            spacing: 16

            SectionCard {
                objectName: "mapCard"
                width: parent.width
                title: "Map"
                subtitle: tabState.subtitle

                ColumnLayout {
                    width: parent.width
                    spacing: 16

                    Label {
                        objectName: "noBaseText"
                        Layout.fillWidth: true
                        visible: !tabState.hasBase
                        text: "先に「Base」タブで基準値を設定してください。"
                        color: Theme.textOnSurfaceVariant
                        wrapMode: Text.Wrap
                    }

                    // The base location banner.
                    Rectangle {
                        objectName: "baseBanner"
                        Layout.fillWidth: true
                        visible: tabState.hasBase
                        implicitHeight: bannerRow.implicitHeight + 20
                        radius: 16
                        color: Theme.beigeGround
                        RowLayout {
                            id: bannerRow
                            anchors.fill: parent
                            anchors.leftMargin: 14
                            anchors.rightMargin: 14
                            spacing: 8
                            IconImage {
                                source: Theme.icon("place")
                                sourceSize: Qt.size(20, 20)
                                color: Theme.secondary
                            }
                            Label {
                                objectName: "baseBannerText"
                                Layout.fillWidth: true
                                text: tabState.baseBanner
                                color: Theme.textOnSurface
                                font.weight: Font.Medium
                                elide: Text.ElideRight
                            }
                        }
                    }

                    GridLayout {
                        id: modeSelector
                        objectName: "modeSelector"
                        Layout.fillWidth: true
                        visible: tabState.hasBase
                        columns: tabState.modeCardsSideBySide(width) ? 2 : 1
                        columnSpacing: 12
                        rowSpacing: 12
                        Accessible.role: Accessible.List
                        Accessible.name: "表示モード"

                        MapModeCard {
                            objectName: "modeCard_0"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            iconName: "map_outlined"
                            text: "マイマップ"
                            subtitle: "自分の記録"
                            selected: tabState.mode === 0
                            onClicked: tabState.selectMode(0)
                            Keys.onRightPressed: tabState.selectMode(1)
                        }
                        MapModeCard {
                            objectName: "modeCard_1"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            iconName: "group"
                            text: "近くの共有"
                            subtitle: "準備中"
                            selected: tabState.mode === 1
                            onClicked: tabState.selectMode(1)
                            Keys.onLeftPressed: tabState.selectMode(0)
                        }
                    }

                    // My map: the figures, the selected place, and the map beside the radar.
                    ColumnLayout {
                        objectName: "myMapView"
                        Layout.fillWidth: true
                        visible: tabState.hasBase && tabState.mode === 0
                        spacing: 16

                        Label {
                            objectName: "noEntriesText"
                            Layout.fillWidth: true
                            visible: !tabState.hasEntries
                            text: "この基準値でまだお店が記録されていません。「Register」タブから追加してください。"
                            color: Theme.textOnSurfaceVariant
                            wrapMode: Text.Wrap
                        }

                        Flow {
                            objectName: "metricChips"
                            Layout.fillWidth: true
                            visible: tabState.hasEntries
                            spacing: 8
                            MetricChip {
                                objectName: "metric_Places"
                                iconName: "store"
                                label: "Places"
                                value: tabState.placeCount
                            }
                            MetricChip {
                                objectName: "metric_Records"
                                iconName: "receipt"
                                label: "Records"
                                value: tabState.recordCount
                            }
                            MetricChip {
                                objectName: "metric_View"
                                iconName: "radar"
                                label: "View"
                                value: "Radar + Map"
                            }
                        }

                        SelectedPlaceSummary {
                            objectName: "selectedSummary"
                            Layout.fillWidth: true
                            visible: tabState.hasEntries
                            name: tabState.summary.name ?? ""
                            address: tabState.summary.address ?? ""
                            tags: tabState.summary.tags ?? []
                            onEditRequested: tabState.editSelected()
                            onDeleteRequested: tabState.deleteSelected()
                        }

                        Item {
                            id: overview
                            objectName: "mapOverview"
                            Layout.fillWidth: true
                            visible: tabState.hasEntries
                            readonly property real gap: 16
                            readonly property var layout: tabState.overviewLayout(width, gap)
                            implicitHeight: layout.sideBySide ? layout.height : 2 * layout.height + gap

                            Item {
                                id: mapFrame
                                objectName: "mapFrame"
                                width: overview.layout.mapWidth
                                height: overview.layout.height

                                PointHandler {
                                    id: mapPress
                                    onActiveChanged: tab.mapPressed = active
                                }

                                Loader {
                                    anchors.fill: parent
                                    active: tab.overviewBuilt
                                    sourceComponent: CandidateMap {
                                        objectName: "placeMap"
                                        mapController: tabState.camera
                                        tileSource: tab.tileSource
                                        baseLocation: tabState.baseLocation
                                        candidates: tabState.places
                                        selectedPlaceId: tabState.selectedPlaceId
                                        onSelected: place => tabState.select(place.id)
                                    }
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    color: "transparent"
                                    border.color: Theme.neutralBorder
                                }
                            }

                            Loader {
                                objectName: "placeRadar"
                                x: overview.layout.sideBySide ? overview.layout.mapWidth + overview.gap : 0
                                y: overview.layout.sideBySide ? 0 : overview.layout.height + overview.gap
                                width: overview.layout.radarWidth
                                height: overview.layout.height
                                active: tab.overviewBuilt
                                sourceComponent: CandidateRadar {
                                    baseLocation: tabState.baseLocation
                                    candidates: tabState.places
                                    selectedPlaceId: tabState.selectedPlaceId
                                    onSelected: place => tabState.select(place.id)
                                }
                            }
                        }
                    }

                    Label {
                        objectName: "nearbyText"
                        Layout.fillWidth: true
                        visible: tabState.hasBase && tabState.mode === 1
                        text: "近くの共有は準備中です。同じエリアで働く人のお店情報を、基準値から15分圏内でまとめて表示します。"
                        color: Theme.textOnSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
            }

            SectionCard {
                objectName: "rankingCard"
                width: parent.width
                visible: tabState.showsRanking
                title: "Place Ranking"
                subtitle: "訪問回数、難易度、距離をお店単位で集約します。共有データ接続後もこの並びをベースにできます。"
            }
        }
    }

    delegate: PlaceRankTile {
        x: tab.sideMargin
        width: tab.width - 2 * tab.sideMargin
        onClicked: tabState.select(placeId)
    }

    footer: Item { width: tab.width; height: tab.sideMargin }

    ConfirmDialog {
        objectName: "deletePlaceRecordsDialog"
        parent: Overlay.overlay
        prompt: tabState.deletePrompt
    }

    RecordSheet {
        controller: tab.controller
        request: tabState.recordSheet
    }
}
