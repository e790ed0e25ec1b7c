import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// Asks before a destructive action. "削除" answers true; "キャンセル" and any other dismissal answer false.
Dialog {
    id: dialog
    property string message
    property string confirmText: "削除"
    signal finished(bool confirmed)

    property bool confirmed: false
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : 420, 420)

    contentItem: Label {
        text: dialog.message
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        Button {
            objectName: "cancelButton"
            text: "キャンセル"
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "confirmButton"
            text: dialog.confirmText
            flat: true
            palette.buttonText: Theme.error
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
    onOpened: confirmed = false
    onAccepted: confirmed = true
    onClosed: finished(confirmed)
}
