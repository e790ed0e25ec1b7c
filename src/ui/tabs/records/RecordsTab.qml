import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// Every record of every base: the best outings, the score state with re-scoring, the sort chips and the
// history. One virtualised list: the cards are its header and each record a reused row, so ten thousand
// records cost no more than a screenful.
ListView {
    id: tab
    required property NoonstrideController controller
    property TransientMessages messages: null
    property TileSource tileSource: null

    RecordsTabState {
        id: tabState
        controller: tab.controller
        messages: tab.messages
    }

    readonly property real sideMargin: 20
    model: tabState.history
    reuseItems: true
    clip: true
    spacing: 12
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: false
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
                objectName: "bestCard"
                width: parent.width
                title: "Best"
                subtitle: "直線距離、最短距離、縦移動を分けて、移動の重さを見返せます。"

                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    Repeater {
                        model: tabState.bestTiles
                        delegate: BestTile {
                            required property var modelData
                            required property int index
                            objectName: "bestTile_" + index
                            Layout.fillWidth: true
                            text: modelData.text
                            value: modelData.value
                        }
                    }
                }
            }

            SectionCard {
                id: historyCard
                objectName: "historyCard"
                width: parent.width
                title: "History"
                subtitle: "直線距離、最短距離、縦移動を分けて残し、後から評価を見直せます。"

                ColumnLayout {
                    width: parent.width
                    spacing: 16
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Label {
                            objectName: "scoreLine"
                            Layout.fillWidth: true
                            text: tabState.scoreLine
                            color: Theme.textOnSurface
                            wrapMode: Text.Wrap
                        }
                        AppButton {
                            objectName: "recalculateButton"
                            kind: "outlined"
                            iconName: "refresh"
                            text: "再計算"
                            enabled: tabState.hasRecords
                            onClicked: tabState.recalculate()
                        }
                    }
                    ChoiceChips {
                        objectName: "sortChips"
                        Layout.fillWidth: true
                        accessibleName: "並び順"
                        options: tabState.sortLabels
                        currentIndex: tabState.sortIndex
                        onActivated: index => tabState.selectSort(index)
                    }
                    Label {
                        objectName: "noRecordsText"
                        visible: !tabState.hasRecords
                        text: "まだ記録がありません。"
                        color: Theme.textOnSurfaceVariant
                    }
                }
            }
        }
    }

    delegate: RecordTile {
        x: tab.sideMargin
        width: tab.width - 2 * tab.sideMargin
        onEditRequested: tabState.edit(recordId)
        onDeleteRequested: tabState.remove(recordId)
    }

    footer: Item { width: tab.width; height: tab.sideMargin }

    ConfirmDialog {
        objectName: "deleteRecordDialog"
        parent: Overlay.overlay
        prompt: tabState.deletePrompt
    }

    RecordSheet {
        controller: tab.controller
        request: tabState.recordSheet
    }
}
