import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// Hours and minutes on two wheels. Keyboard: Up / Down turn the focused wheel, Left / Right or Tab move
// between them, Enter picks, Escape dismisses. `picked` gives the time; `dismissed` tells that the picker
// closed without one.
Popup {
    id: picker
    objectName: "timePicker"
    signal picked(int hour, int minute)
    signal dismissed()

    property bool pickedOnClose: false
    readonly property int hour: hours.currentIndex
    readonly property int minute: minutes.currentIndex

    function ask(hour, minute) {
        hours.currentIndex = Math.max(0, Math.min(23, hour))
        minutes.currentIndex = Math.max(0, Math.min(59, minute))
        open()
        hours.forceActiveFocus()
    }
    function accept() {
        pickedOnClose = true
        close()
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    width: 300
    padding: 20
    onAboutToShow: pickedOnClose = false
    onClosed: {
        if (pickedOnClose)
            picked(hours.currentIndex, minutes.currentIndex)
        else
            dismissed()
    }

    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.surface
        border.color: Theme.cardBorder
    }

    component Wheel: Tumbler {
        id: wheel
        property string accessibleName
        focusPolicy: Qt.StrongFocus
        visibleItemCount: 5
        Layout.preferredWidth: 72
        Layout.preferredHeight: 180
        Accessible.name: accessibleName
        Keys.onUpPressed: currentIndex = (currentIndex + count - 1) % count
        Keys.onDownPressed: currentIndex = (currentIndex + 1) % count
        Keys.onReturnPressed: picker.accept()
        Keys.onEnterPressed: picker.accept()
        // Spelled out as a Component: Qt 6.4 does not take an implicit one inside an inline component.
        delegate: Component {
            Label {
                required property int index
                text: index < 10 ? "0" + index : String(index)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: index === wheel.currentIndex ? 26 : 18
                color: index === wheel.currentIndex ? Theme.primary : Theme.textOnSurfaceVariant
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2)
            }
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            radius: 12
            border.width: wheel.activeFocus ? 2 : 0
            border.color: Theme.primary
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            text: "時刻を選択"
            color: Theme.textOnSurfaceVariant
            font.pixelSize: 13
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            Wheel {
                id: hours
                objectName: "hourWheel"
                accessibleName: "時"
                model: 24
                KeyNavigation.right: minutes
                KeyNavigation.tab: minutes
            }
            Label {
                text: ":"
                font.pixelSize: 26
                color: Theme.textOnSurface
            }
            Wheel {
                id: minutes
                objectName: "minuteWheel"
                accessibleName: "分"
                model: 60
                KeyNavigation.left: hours
                KeyNavigation.tab: cancelButton
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            AppButton {
                id: cancelButton
                objectName: "timePickerCancel"
                kind: "text"
                text: "キャンセル"
                onClicked: picker.close()
            }
            AppButton {
                objectName: "timePickerOk"
                kind: "text"
                text: "OK"
                onClicked: picker.accept()
            }
        }
    }
}
