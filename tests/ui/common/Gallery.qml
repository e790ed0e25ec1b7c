import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// Every shared view of the screens on one page, wired to plain properties the tests read.
Rectangle {
    id: root
    width: 900
    height: 1000
    color: Theme.pageBackground

    property alias messages: messages
    property alias prompt: prompt
    property alias sheetRequest: sheetRequest
    property alias datePicker: datePicker
    property alias timePicker: timePicker

    property string fieldText: ""
    property string fieldError: ""
    property bool switchOn: true
    property bool checkOn: false
    property int chipIndex: 0
    property var chipActivations: []
    property var pickedDate: null
    property int dateDismissals: 0
    property var pickedTime: null
    property int timeDismissals: 0
    property bool busy: false

    TransientMessages { id: messages }
    ConfirmationPrompt { id: prompt }
    SheetRequest { id: sheetRequest }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 40
        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: root.width - 40
            spacing: 16

            SectionCard {
                objectName: "emptyCard"
                Layout.fillWidth: true
                title: "Base Location"
                subtitle: "Yahoo検索ベースで基準地点候補を探し、選んだ地点を拠点として保存します。"
            }

            SectionCard {
                objectName: "formCard"
                Layout.fillWidth: true
                title: "Controls"
                subtitle: "One look for every control."

                ColumnLayout {
                    width: parent.width
                    spacing: 16
                    FormField {
                        objectName: "requiredField"
                        Layout.fillWidth: true
                        label: "店舗名"
                        isRequired: true
                        showHelper: true
                        text: root.fieldText
                        errorText: root.fieldError
                        onEdited: text => root.fieldText = text
                    }
                    FormField {
                        objectName: "optionalField"
                        Layout.fillWidth: true
                        label: "住所"
                        hint: "例: 東京都千代田区..."
                        iconName: "building"
                        showHelper: true
                    }
                    FormField {
                        objectName: "memoField"
                        Layout.fillWidth: true
                        label: "メモ"
                        lines: 3
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 12
                        AppButton { objectName: "filledButton"; kind: "filled"; iconName: "search"; text: "基準地点を検索"; busy: root.busy }
                        AppButton { objectName: "outlinedButton"; kind: "outlined"; iconName: "edit_location"; text: "住所を手入力で使う" }
                        AppButton { objectName: "tonalButton"; kind: "tonal"; iconName: "delete"; text: "削除" }
                        AppButton { objectName: "textButton"; kind: "text"; text: "キャンセル" }
                        AppButton { objectName: "busyLabelButton"; kind: "filled"; text: "検索"; busy: root.busy; busyReplacesLabel: true; enabled: !root.busy }
                        AppButton { objectName: "disabledButton"; kind: "filled"; text: "保存する"; enabled: false }
                    }
                    SwitchRow {
                        objectName: "switchRow"
                        Layout.fillWidth: true
                        title: "拠点側にエレベータあり"
                        subtitle: "難易度計算で縦移動の負荷を軽減します。"
                        checked: root.switchOn
                        onToggled: checked => root.switchOn = checked
                    }
                    CheckRow {
                        objectName: "checkRow"
                        Layout.fillWidth: true
                        title: "検索デバッグ表示を有効にする"
                        subtitle: "Yahoo候補の要約とraw JSONを確認します。"
                        checked: root.checkOn
                        onToggled: checked => root.checkOn = checked
                    }
                    ChoiceChips {
                        objectName: "chips"
                        Layout.fillWidth: true
                        options: ["店内飲食", "テイクアウト"]
                        currentIndex: root.chipIndex
                        onActivated: index => {
                            root.chipActivations = root.chipActivations.concat([index])
                            root.chipIndex = index
                        }
                    }
                    Row {
                        spacing: 8
                        Tag { label: "YAHOO" }
                        Tag { label: "100m from base" }
                    }
                }
            }
        }
    }

    DatePicker {
        id: datePicker
        onPicked: (year, month, day) => root.pickedDate = [year, month, day]
        onDismissed: root.dateDismissals += 1
    }
    TimePicker {
        id: timePicker
        onPicked: (hour, minute) => root.pickedTime = [hour, minute]
        onDismissed: root.timeDismissals += 1
    }
    ConfirmDialog {
        objectName: "confirmDialog"
        prompt: prompt
    }
    ModalSheet {
        id: sheet
        objectName: "sheet"
        request: sheetRequest
        ColumnLayout {
            width: sheet.availableContentWidth
            spacing: 14
            Label { Layout.margins: 20; text: "候補から記録"; font.pixelSize: 24 }
            Repeater {
                model: 4
                delegate: FormField { Layout.fillWidth: true; Layout.leftMargin: 20; Layout.rightMargin: 20; label: "項目 " + (index + 1) }
            }
            AppButton {
                objectName: "sheetSave"
                Layout.alignment: Qt.AlignRight
                Layout.margins: 20
                text: "保存する"
                onClicked: sheet.finish(true)
            }
        }
    }
    TransientMessageBar {
        messages: messages
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }
}
