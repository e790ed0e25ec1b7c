import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// What the Candidates card shows without results: before any search a single line; after a search that
// found nothing, the building search with its tiles, whose place is recorded under the searched shop name.
ColumnLayout {
    id: empty
    // The first line, and whether a search was made (then the building search shows).
    property string text
    property bool hasQuery: false
    // "基準地点: " and the base's name; empty without a base.
    property string baseLine
    property string buildingSearchText
    property bool isSearchingBuildings: false
    property string buildingSearchMessage
    // A PlaceTileModel of the building candidates.
    property var buildings: null

    signal buildingSearchEdited(string text)
    signal searchBuildings()
    signal useBuilding(int row)

    spacing: 12

    Label {
        objectName: "emptyCandidatesText"
        Layout.fillWidth: true
        text: empty.text
        color: empty.hasQuery ? Theme.textOnSurface : Theme.textOnSurfaceVariant
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }
    Label {
        Layout.fillWidth: true
        visible: empty.hasQuery
        text: "Yahoo に店舗掲載がない場合は、建物名と階数を使って記録できます。建物名か住所で候補を探してください。"
        color: Theme.textOnSurfaceVariant
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    Label {
        objectName: "emptyBaseLine"
        Layout.fillWidth: true
        visible: empty.hasQuery && text.length > 0
        text: empty.baseLine
        color: Theme.textOnSurfaceVariant
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    RowLayout {
        Layout.fillWidth: true
        visible: empty.hasQuery
        spacing: 12
        FormField {
            objectName: "buildingSearchField"
            Layout.fillWidth: true
            label: "建物名 / 住所で再検索"
            iconName: "building"
            text: empty.buildingSearchText
            onEdited: text => empty.buildingSearchEdited(text)
            onAccepted: empty.searchBuildings()
        }
        AppButton {
            objectName: "buildingSearchButton"
            // Centred on the field's box, which ends the field.
            Layout.alignment: Qt.AlignBottom
            Layout.bottomMargin: 4
            kind: "filled"
            text: "建物検索"
            enabled: !empty.isSearchingBuildings
            busy: empty.isSearchingBuildings
            busyReplacesLabel: true
            ringSize: 18
            onClicked: empty.searchBuildings()
        }
    }
    Label {
        objectName: "buildingSearchMessage"
        Layout.fillWidth: true
        visible: empty.hasQuery && text.length > 0
        text: empty.buildingSearchMessage
        color: Theme.error
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    Repeater {
        model: empty.hasQuery ? empty.buildings : null
        delegate: BuildingCandidateTile {
            required property int index
            objectName: "buildingTile_" + index
            Layout.fillWidth: true
            onUse: empty.useBuilding(index)
        }
    }
}
