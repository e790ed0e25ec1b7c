import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// The Base tab: search the office building, pick a candidate or a point on the map, complete floors and
// elevator, and save; edit or delete the stored base; and a summary of it. The state lives in
// BaseTabState; this file lays it out.
ScrollView {
    id: tab
    required property NoonstrideController controller
    property TransientMessages messages: null
    property TileSource tileSource: null
    contentWidth: availableWidth

    BaseTabState {
        id: tabState
        controller: tab.controller
        messages: tab.messages
    }

    ColumnLayout {
        width: tab.availableWidth
        spacing: 16

        SectionCard {
            objectName: "baseFormCard"
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            title: "Base Location"
            subtitle: tabState.formSubtitle

            ColumnLayout {
                width: parent.width
                spacing: 16

                FormField {
                    objectName: "baseSearchField"
                    Layout.fillWidth: true
                    label: "建物名 / オフィス名 / 住所"
                    iconName: "building"
                    text: tabState.searchText
                    onEdited: text => tabState.searchText = text
                    // Enter searches also while a search runs.
                    onAccepted: tabState.runBaseSearch()
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: 12
                    AppButton {
                        objectName: "baseSearchButton"
                        kind: "filled"
                        iconName: "search"
                        text: "基準地点を検索"
                        busy: tabState.isSearching
                        enabled: !tabState.isSearching
                        onClicked: tabState.runBaseSearch()
                    }
                    AppButton {
                        objectName: "useTypedAddressButton"
                        kind: "outlined"
                        iconName: "edit_location"
                        text: "住所を手入力で使う"
                        onClicked: tabState.useTypedAddressAsBase()
                    }
                }

                Label {
                    objectName: "baseSearchMessage"
                    Layout.fillWidth: true
                    visible: tabState.searchMessage.length > 0
                    text: tabState.searchMessage
                    color: Theme.error
                    wrapMode: Text.Wrap
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    visible: candidateRepeater.count > 0
                    spacing: 12
                    Label {
                        text: "候補から基準地点を選択"
                        color: Theme.textOnSurface
                        font.pixelSize: 15
                        font.weight: Font.Medium
                    }
                    Repeater {
                        id: candidateRepeater
                        model: tabState.candidates
                        delegate: BaseCandidateTile {
                            required property int index
                            required property var model
                            objectName: "baseCandidate_" + model.placeId
                            Layout.fillWidth: true
                            title: model.title
                            address: model.address
                            tags: model.tags
                            isSelected: model.isSelected
                            onClicked: tabState.selectCandidate(index)
                        }
                    }
                }

                FormField {
                    objectName: "baseNameField"
                    Layout.fillWidth: true
                    label: "拠点名"
                    text: tabState.name
                    errorText: tabState.nameError
                    onEdited: text => tabState.name = text
                }
                FormField {
                    objectName: "baseAddressField"
                    Layout.fillWidth: true
                    label: "住所 / 場所メモ"
                    hint: "例: 東京都千代田区... / 自宅周辺"
                    text: tabState.address
                    onEdited: text => tabState.address = text
                }

                BaseLocationPickerMap {
                    objectName: "basePicker"
                    Layout.fillWidth: true
                    tileSource: tab.tileSource
                    selectedLat: tabState.selectedLat
                    selectedLng: tabState.selectedLng
                    onSelect: (lat, lng) => tabState.selectBasePoint(lat, lng)
                }

                FormField {
                    objectName: "baseFloorField"
                    Layout.fillWidth: true
                    label: "拠点フロア(任意)"
                    hint: "例: 26F"
                    text: tabState.floor
                    onEdited: text => tabState.floor = text
                }
                FormField {
                    objectName: "baseEntryFloorField"
                    Layout.fillWidth: true
                    label: "出入口フロア(任意)"
                    hint: "例: 2F, 1F, B1"
                    text: tabState.entryFloor
                    onEdited: text => tabState.entryFloor = text
                }
                SwitchRow {
                    objectName: "baseElevatorSwitch"
                    Layout.fillWidth: true
                    title: "拠点側にエレベータあり"
                    subtitle: "難易度計算で縦移動の負荷を軽減します。"
                    checked: tabState.hasElevator
                    onToggled: checked => tabState.hasElevator = checked
                }
                FormField {
                    objectName: "baseRideCountField"
                    Layout.fillWidth: true
                    visible: tabState.hasElevator
                    label: "エレベータ乗車回数(任意)"
                    hint: "例: 1, 2"
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: tabState.rideCount
                    onEdited: text => tabState.rideCount = text
                }
                FormField {
                    objectName: "baseMemoField"
                    Layout.fillWidth: true
                    label: "メモ"
                    lines: 2
                    text: tabState.memo
                    onEdited: text => tabState.memo = text
                }
                Label {
                    objectName: "selectedPointLine"
                    Layout.fillWidth: true
                    visible: tabState.hasSelectedPoint
                    text: tabState.selectedPointLine
                    color: Theme.textOnSurfaceVariant
                    font.pixelSize: 13
                }

                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 12
                    AppButton {
                        objectName: "deleteBaseButton"
                        visible: tabState.isEditMode
                        kind: "outlined"
                        iconName: "delete"
                        text: "基準地点と関連登録地を削除"
                        onClicked: tabState.deleteBase()
                    }
                    AppButton {
                        objectName: "saveBaseButton"
                        kind: "filled"
                        text: tabState.saveButtonText
                        onClicked: tabState.save()
                    }
                }
            }
        }

        SectionCard {
            objectName: "currentBaseCard"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
            title: "Current Base"
            subtitle: "基準地点の設定内容を確認し、評価に使う出入口フロアや移動条件を見直せます。"

            ColumnLayout {
                width: parent.width
                spacing: 12
                Repeater {
                    model: tabState.currentBaseRows
                    delegate: MetricTile {
                        required property var modelData
                        objectName: "metric_" + modelData.label
                        Layout.fillWidth: true
                        label: modelData.label
                        value: modelData.value
                    }
                }
                Label {
                    objectName: "currentBaseCoordinates"
                    visible: text.length > 0
                    text: tabState.currentBaseCoordinateLine
                    color: Theme.textOnSurfaceVariant
                    font.pixelSize: 13
                }
            }
        }
    }

    ConfirmDialog {
        objectName: "baseDeleteDialog"
        prompt: tabState.prompt
    }
}
