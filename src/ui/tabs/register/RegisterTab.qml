import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// Record a lunch visit: search places around the base, look at them as tiles, on the radar and on the
// street map, and open the record sheet for one of them, for a building found instead, or for an entry
// by hand. One scrolling column of cards.
Flickable {
    id: tab
    required property NoonstrideController controller
    property TransientMessages messages: null
    property TileSource tileSource: null

    RegisterTabState {
        id: tabState
        objectName: "registerTabState"
        controller: tab.controller
        messages: tab.messages
    }

    contentWidth: width
    contentHeight: column.implicitHeight + 40
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: tab.width - 40
        spacing: 16

        SectionCard {
            objectName: "placeSearchCard"
            Layout.fillWidth: true
            title: "Place Search"
            subtitle: "候補選択を前提にしつつ、候補が弱い場合は手入力で対応できます。"

            ColumnLayout {
                width: parent.width
                spacing: 16

                FormField {
                    objectName: "searchField"
                    Layout.fillWidth: true
                    label: "店舗名 / カテゴリ / 住所"
                    iconName: "search"
                    text: tabState.searchText
                    onEdited: text => tabState.searchText = text
                    onAccepted: tabState.search()
                }
                SwitchRow {
                    objectName: "walkRadiusSwitch"
                    Layout.fillWidth: true
                    title: "基準地点から片道徒歩45分圏内で絞り込む"
                    checked: tabState.limitToWalkRadius
                    enabled: tabState.hasBase
                    onToggled: checked => tabState.limitToWalkRadius = checked
                }
                Item {
                    Layout.fillWidth: true
                    implicitHeight: searchButton.implicitHeight
                    AppButton {
                        id: searchButton
                        objectName: "searchButton"
                        width: (parent.width - 12) / 2
                        kind: "filled"
                        text: "検索"
                        enabled: !tabState.isSearching
                        busy: tabState.isSearching
                        busyReplacesLabel: true
                        ringSize: 18
                        onClicked: tabState.search()
                    }
                    AppButton {
                        objectName: "manualEntryButton"
                        x: searchButton.width + 12
                        width: (parent.width - 12) / 2
                        kind: "outlined"
                        text: "手入力登録"
                        onClicked: tabState.recordByHand()
                    }
                }
                CheckRow {
                    objectName: "debugCheck"
                    Layout.fillWidth: true
                    title: "検索デバッグ表示を有効にする"
                    subtitle: "Yahoo候補の要約とraw JSONを確認します。"
                    checked: tabState.showDebug
                    onToggled: checked => tabState.showDebug = checked
                }
                Label {
                    objectName: "noBaseHint"
                    Layout.fillWidth: true
                    visible: !tabState.hasBase
                    text: "先に基準地点を登録してください。"
                    color: Theme.error
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "searchMessage"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: tabState.searchMessage
                    color: Theme.error
                    wrapMode: Text.Wrap
                }
            }
        }

        SectionCard {
            objectName: "candidatesCard"
            Layout.fillWidth: true
            title: "Candidates"
            subtitle: "基準地点から円形半径で候補を絞り込みます。建物名と階数ラベルを確認し、必要なら補正してから記録します。"

            ColumnLayout {
                width: parent.width
                spacing: 12

                Repeater {
                    model: tabState.candidates
                    delegate: PlaceResultTile {
                        required property int index
                        objectName: "candidateTile_" + index
                        Layout.fillWidth: true
                        onSelect: tabState.selectCandidate(index)
                        onRecord: tabState.recordCandidate(index)
                        onOpenDebug: tabState.openDebugSheet(index)
                    }
                }
                EmptyCandidateState {
                    objectName: "emptyCandidateState"
                    Layout.fillWidth: true
                    visible: !tabState.hasResults
                    text: tabState.emptyText
                    hasQuery: tabState.hasQuery
                    baseLine: tabState.baseLine
                    buildingSearchText: tabState.buildingSearchText
                    isSearchingBuildings: tabState.isSearchingBuildings
                    buildingSearchMessage: tabState.buildingSearchMessage
                    buildings: tabState.buildings
                    onBuildingSearchEdited: text => tabState.buildingSearchText = text
                    onSearchBuildings: tabState.searchBuildings()
                    onUseBuilding: row => tabState.recordBuilding(row)
                }
            }
        }

        SectionCard {
            objectName: "radarCard"
            Layout.fillWidth: true
            visible: tabState.hasResults
            title: "Radar"
            subtitle: "船のレーダーのように、基準地点から見た方向と距離で候補を拾います。"

            CandidateRadar {
                objectName: "candidateRadar"
                width: parent.width
                height: 360
                baseLocation: tabState.baseLocationMap
                candidates: tabState.resultPlaces
                selectedPlaceId: tabState.selectedPlaceId
                onSelected: place => tabState.selectPlace(place)
            }
        }

        SectionCard {
            objectName: "candidateMapCard"
            Layout.fillWidth: true
            visible: tabState.hasResults
            title: "Candidate Map"
            subtitle: "Google有料サービスは利用しておらず、OpenStreetMapで基準地点と候補位置を見比べられます。"

            Loader {
                id: mapLoader
                width: parent.width
                height: 320
                active: tabState.hasResults
                onLoaded: tabState.showSelectionOnMap()
                sourceComponent: CandidateMap {
                    objectName: "candidateMap"
                    mapController: tabState.mapCamera
                    tileSource: tab.tileSource
                    baseLocation: tabState.baseLocationMap
                    candidates: tabState.resultPlaces
                    selectedPlaceId: tabState.selectedPlaceId
                    onSelected: place => tabState.selectPlace(place)
                }
            }
        }
    }

    RecordSheet {
        controller: tab.controller
        request: tabState.recordSheet
    }
    YahooDebugSheet {
        request: tabState.debugSheet
    }
}
