import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Noonstride

// A month grid to pick one day between the first and the last selectable date. Keyboard: arrows move by
// a day or a week, Page Up / Page Down by a month, Enter picks, Escape dismisses. `picked` gives the
// chosen day; `dismissed` tells that the picker closed without one.
Popup {
    id: picker
    objectName: "datePicker"
    signal picked(int year, int month, int day)
    signal dismissed()

    property bool pickedOnClose: false

    // Opens with `year`/`month`/`day` preselected (clamped into the range).
    function ask(firstYear, firstMonth, firstDay, lastYear, lastMonth, lastDay, year, month, day) {
        cursor.reset(firstYear, firstMonth, firstDay, lastYear, lastMonth, lastDay, year, month, day)
        open()
    }
    function accept() {
        pickedOnClose = true
        close()
    }

    DateCursor { id: cursor }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    width: 340
    padding: 20
    onAboutToShow: pickedOnClose = false
    onClosed: {
        if (pickedOnClose)
            picked(cursor.selectedYear, cursor.selectedMonth, cursor.selectedDay)
        else
            dismissed()
    }

    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.surface
        border.color: Theme.cardBorder
    }

    contentItem: ColumnLayout {
        spacing: 12
        focus: true
        Keys.onLeftPressed: cursor.moveDays(-1)
        Keys.onRightPressed: cursor.moveDays(1)
        Keys.onUpPressed: cursor.moveDays(-7)
        Keys.onDownPressed: cursor.moveDays(7)
        Keys.onPressed: event => {
            if (event.key === Qt.Key_PageUp) { cursor.moveMonths(-1); event.accepted = true }
            else if (event.key === Qt.Key_PageDown) { cursor.moveMonths(1); event.accepted = true }
        }
        Keys.onReturnPressed: picker.accept()
        Keys.onEnterPressed: picker.accept()

        Label {
            text: "日付を選択"
            color: Theme.textOnSurfaceVariant
            font.pixelSize: 13
        }
        Label {
            objectName: "datePickerSelection"
            text: cursor.selectedDateText
            color: Theme.textOnSurface
            font.pixelSize: 26
        }
        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "datePickerMonth"
                Layout.fillWidth: true
                text: cursor.shownMonthTitle
                color: Theme.textOnSurface
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            ToolButton {
                objectName: "previousMonthButton"
                enabled: cursor.canShowPreviousMonth
                focusPolicy: Qt.NoFocus
                icon.source: Theme.icon("chevron_left")
                icon.color: enabled ? Theme.textOnSurface : Theme.disabledText
                Accessible.name: "前の月"
                onClicked: cursor.showPreviousMonth()
            }
            ToolButton {
                objectName: "nextMonthButton"
                enabled: cursor.canShowNextMonth
                focusPolicy: Qt.NoFocus
                icon.source: Theme.icon("chevron_right")
                icon.color: enabled ? Theme.textOnSurface : Theme.disabledText
                Accessible.name: "次の月"
                onClicked: cursor.showNextMonth()
            }
        }
        DayOfWeekRow {
            Layout.fillWidth: true
            locale: Qt.locale("ja_JP")
            delegate: Label {
                required property string shortName
                text: shortName
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textOnSurfaceVariant
                font.pixelSize: 12
            }
        }
        MonthGrid {
            id: grid
            objectName: "monthGrid"
            Layout.fillWidth: true
            locale: Qt.locale("ja_JP")
            year: cursor.shownYear
            month: cursor.shownMonth - 1
            delegate: AbstractButton {
                id: dayCell
                required property int day
                required property int month
                required property int year
                readonly property bool inMonth: month === grid.month
                readonly property bool selectable: inMonth && cursor.isSelectable(year, month + 1, day)
                readonly property bool selected: inMonth && year === cursor.selectedYear
                                                 && month + 1 === cursor.selectedMonth && day === cursor.selectedDay
                objectName: inMonth ? "day_" + day : ""
                enabled: selectable
                focusPolicy: Qt.NoFocus
                implicitHeight: 36
                Accessible.name: year + "/" + (month + 1) + "/" + day
                onClicked: cursor.select(year, month + 1, day)
                onDoubleClicked: { cursor.select(year, month + 1, day); picker.accept() }
                contentItem: Label {
                    text: dayCell.inMonth ? dayCell.day : ""
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: dayCell.selected ? Theme.textOnPrimary
                         : dayCell.selectable ? Theme.textOnSurface : Theme.disabledText
                }
                background: Rectangle {
                    anchors.centerIn: parent
                    width: 34
                    height: 34
                    radius: 17
                    color: dayCell.selected ? Theme.primary : (dayCell.hovered && dayCell.selectable ? Theme.hoverOverlay : "transparent")
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            AppButton {
                objectName: "datePickerCancel"
                kind: "text"
                text: "キャンセル"
                onClicked: picker.close()
            }
            AppButton {
                objectName: "datePickerOk"
                kind: "text"
                text: "OK"
                onClicked: picker.accept()
            }
        }
    }
}
