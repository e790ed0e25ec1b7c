import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// What the Candidates card shows without results: before any search a single line; after a search that
// found nothing, the building search with its tiles, whose place is recorded under the searched shop name.
ColumnLayout {
    id: empty
    required property RegisterTabState tabState

    spacing: 12

    Label {
        objectName: "emptyCandidatesText"
        Layout.fillWidth: true
        text: empty.tabState.emptyText
        color: empty.tabState.hasQuery ? Theme.textOnSurface : Theme.textOnSurfaceVariant
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }
    Label {
        Layout.fillWidth: true
        visible: empty.tabState.hasQuery
        text: "Yahoo に店舗掲載がない場合は、建物名と階数を使って記録できます。建物名か住所で候補を探してください。"
        color: Theme.textOnSurfaceVariant
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    Label {
        objectName: "emptyBaseLine"
        Layout.fillWidth: true
        visible: empty.tabState.hasQuery && empty.tabState.hasBase
        text: empty.tabState.baseLine
        color: Theme.textOnSurfaceVariant
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    RowLayout {
        Layout.fillWidth: true
        visible: empty.tabState.hasQuery
        spacing: 12
        FormField {
            objectName: "buildingSearchField"
            Layout.fillWidth: true
            label: "建物名 / 住所で再検索"
            iconName: "building"
            text: empty.tabState.buildingSearchText
            onEdited: text => empty.tabState.buildingSearchText = text
            onAccepted: empty.tabState.searchBuildings()
        }
        AppButton {
            objectName: "buildingSearchButton"
            // Centred on the field's box, which ends the field.
            Layout.alignment: Qt.AlignBottom
            Layout.bottomMargin: 4
            kind: "filled"
            text: "建物検索"
            enabled: !empty.tabState.isSearchingBuildings
            busy: empty.tabState.isSearchingBuildings
            busyReplacesLabel: true
            ringSize: 18
            onClicked: empty.tabState.searchBuildings()
        }
    }
    Label {
        objectName: "buildingSearchMessage"
        Layout.fillWidth: true
        visible: empty.tabState.hasQuery && text.length > 0
        text: empty.tabState.buildingSearchMessage
        color: Theme.error
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    Repeater {
        model: empty.tabState.hasQuery ? empty.tabState.buildings : null
        delegate: BuildingCandidateTile {
            required property int index
            objectName: "buildingTile_" + index
            Layout.fillWidth: true
            onUse: empty.tabState.recordBuilding(index)
        }
    }
}
