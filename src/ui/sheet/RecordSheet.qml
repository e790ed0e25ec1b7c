import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// The one form through which a lunch record is made or changed. Bound to a SheetRequest whose arguments
// hold "place" (a place in its stored form; absent for an entry by hand) and "recordId" (the record
// edited; absent for a new one). Each opening makes a fresh RecordForm from them; a save closes the sheet
// with true, any dismissal gives false. While a save runs the sheet cannot be dismissed.
ModalSheet {
    id: sheet
    objectName: "recordSheet"
    // Over the whole window, wherever the screen that opens it sits.
    parent: Overlay.overlay
    property NoonstrideController controller: null
    readonly property RecordForm form: content.item ? content.item.form : null
    readonly property bool saving: form !== null && form.isSaving

    closePolicy: saving ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    interactive: !saving

    // A fresh form for every opening, made before the sheet shows.
    onAboutToShow: {
        content.active = false
        content.active = true
    }
    onClosed: {
        if (!sheet.visible)
            content.active = false
    }

    Loader {
        id: content
        width: sheet.availableContentWidth
        active: false
        sourceComponent: Item {
            readonly property alias form: form
            implicitHeight: column.implicitHeight + 40

            RecordForm {
                id: form
                controller: sheet.controller
                arguments: sheet.request ? sheet.request.arguments : ({})
                onSaved: sheet.finish(true)
            }

            Connections {
                target: form.pickers
                function onDateAsked(firstYear, firstMonth, firstDay, lastYear, lastMonth, lastDay, year, month, day) {
                    datePicker.ask(firstYear, firstMonth, firstDay, lastYear, lastMonth, lastDay, year, month, day)
                }
                function onTimeAsked(hour, minute) {
                    timePicker.ask(hour, minute)
                }
            }
            // The keyboard comes back to the visit time button once the pickers are done.
            DatePicker {
                id: datePicker
                onPicked: (year, month, day) => form.pickers.answerDate(year, month, day)
                onDismissed: form.pickers.dismissDate()
                onClosed: {
                    if (!timePicker.visible)
                        visitTimeButton.forceActiveFocus()
                }
            }
            TimePicker {
                id: timePicker
                onPicked: (hour, minute) => form.pickers.answerTime(hour, minute)
                onDismissed: form.pickers.dismissTime()
                onClosed: visitTimeButton.forceActiveFocus()
            }

            ColumnLayout {
                id: column
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 14

                RecordSheetHeader {
                    objectName: "recordSheetHeader"
                    Layout.fillWidth: true
                    title: form.title
                    missingLabels: form.missingLabels
                    statusText: form.statusText
                    complete: form.canSubmit
                }

                FormField {
                    objectName: "nameField"
                    Layout.fillWidth: true
                    label: "店舗名"
                    isRequired: true
                    showHelper: true
                    text: form.name
                    errorText: form.nameError
                    onEdited: text => form.name = text
                }

                RecordSheetSection {
                    objectName: "placeDetailsSection"
                    Layout.fillWidth: true
                    title: "お店の詳細"
                    subtitle: form.placeDetailsSubtitle
                    open: form.showPlaceDetails
                    onToggled: open => form.showPlaceDetails = open

                    ColumnLayout {
                        width: parent.width
                        spacing: 14

                        FormField {
                            objectName: "addressField"
                            Layout.fillWidth: true
                            label: "住所"
                            showHelper: true
                            text: form.address
                            onEdited: text => form.address = text
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12
                            FormField {
                                objectName: "buildingField"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                label: "建物名"
                                showHelper: true
                                text: form.buildingName
                                onEdited: text => form.buildingName = text
                            }
                            FormField {
                                objectName: "categoryField"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                label: "カテゴリ"
                                showHelper: true
                                text: form.category
                                onEdited: text => form.category = text
                            }
                        }
                        FormField {
                            objectName: "floorField"
                            Layout.fillWidth: true
                            label: "目的フロア"
                            showHelper: true
                            text: form.floorLabel
                            onEdited: text => form.floorLabel = text
                        }
                        FormField {
                            objectName: "entranceFloorField"
                            Layout.fillWidth: true
                            label: "入口フロア"
                            showHelper: true
                            text: form.entranceFloorLabel
                            onEdited: text => form.entranceFloorLabel = text
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12
                            FormField {
                                objectName: "routeDistanceField"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                label: "最短距離(m)"
                                showHelper: true
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                text: form.routeDistance
                                onEdited: text => form.routeDistance = text
                            }
                            FormField {
                                objectName: "straightLineField"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                label: "直線距離(m)"
                                showHelper: true
                                readOnly: true
                                text: form.straightLineText
                            }
                        }
                        SwitchRow {
                            objectName: "elevatorSwitch"
                            Layout.fillWidth: true
                            title: "店舗側にエレベータあり"
                            subtitle: "入口階から目的階までの縦移動負荷を軽減します。"
                            checked: form.hasElevator
                            onToggled: checked => form.hasElevator = checked
                        }
                        FormField {
                            objectName: "rideCountField"
                            Layout.fillWidth: true
                            visible: form.hasElevator
                            label: "エレベータ乗車回数"
                            hint: "例: 1, 2"
                            showHelper: true
                            inputMethodHints: Qt.ImhDigitsOnly
                            text: form.elevatorRideCount
                            onEdited: text => form.elevatorRideCount = text
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12
                            FormField {
                                objectName: "latitudeField"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                label: "緯度"
                                isRequired: true
                                showHelper: true
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                text: form.latitude
                                errorText: form.latitudeError
                                onEdited: text => form.latitude = text
                            }
                            FormField {
                                objectName: "longitudeField"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                label: "経度"
                                isRequired: true
                                showHelper: true
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                text: form.longitude
                                errorText: form.longitudeError
                                onEdited: text => form.longitude = text
                            }
                        }
                    }
                }

                ChoiceChips {
                    objectName: "dineTypeChips"
                    Layout.fillWidth: true
                    accessibleName: "食事の形式"
                    options: form.dineTypeLabels
                    currentIndex: form.dineTypeIndex
                    onActivated: index => form.dineTypeIndex = index
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    FormField {
                        objectName: "timeLimitField"
                        Layout.fillWidth: true
                        label: "制限時間(分)"
                        isRequired: true
                        showHelper: true
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: form.timeLimit
                        errorText: form.timeLimitError
                        onEdited: text => form.timeLimit = text
                    }
                    AppButton {
                        id: visitTimeButton
                        objectName: "visitTimeButton"
                        kind: "outlined"
                        iconName: "calendar"
                        text: form.visitTimeText
                        Accessible.name: "来店日時 " + form.visitTimeText
                        onClicked: form.pickVisitTime()
                        Keys.onReturnPressed: form.pickVisitTime()
                        Keys.onEnterPressed: form.pickVisitTime()
                    }
                }

                RecordSheetSection {
                    objectName: "visitDetailsSection"
                    Layout.fillWidth: true
                    title: "食事メモ"
                    subtitle: "メニュー、価格、支払い方法、メモは後からでも追記できます。"
                    open: form.showVisitDetails
                    onToggled: open => form.showVisitDetails = open

                    ColumnLayout {
                        width: parent.width
                        spacing: 14

                        FormField {
                            objectName: "menuField"
                            Layout.fillWidth: true
                            label: "メニュー"
                            showHelper: true
                            text: form.menu
                            onEdited: text => form.menu = text
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12
                            FormField {
                                objectName: "priceField"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                label: "価格"
                                showHelper: true
                                inputMethodHints: Qt.ImhDigitsOnly
                                text: form.price
                                onEdited: text => form.price = text
                            }
                            FormField {
                                objectName: "paymentField"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                label: "支払い方法"
                                showHelper: true
                                text: form.paymentMethod
                                onEdited: text => form.paymentMethod = text
                            }
                        }
                        FormField {
                            objectName: "memoField"
                            Layout.fillWidth: true
                            label: "メモ"
                            showHelper: true
                            lines: 3
                            text: form.memo
                            onEdited: text => form.memo = text
                        }
                    }
                }

                Label {
                    objectName: "saveError"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: form.saveError
                    color: Theme.error
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }

                RecordSaveBar {
                    objectName: "recordSaveBar"
                    Layout.fillWidth: true
                    // The failure's message pushes the bar down: it stays in view.
                    onYChanged: {
                        if (form.saveError.length > 0)
                            sheet.ensureVisible(this, 20)
                    }
                    canSubmit: form.canSubmit
                    isSaving: form.isSaving
                    text: form.saveBarText
                    buttonText: form.saveButtonText
                    onSave: form.save()
                }
            }
        }
    }
}
