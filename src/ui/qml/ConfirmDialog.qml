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
    width: Math.max(0, Math.min(parent ? parent.width - 48 : 420, 420))

    // The title sits in the content rather than in the stock header: with both wrapping, a change of
    // width that moves a line break sent the stock layout into a binding loop on implicitHeight.
    header: null
    contentItem: Column {
        spacing: 12
        Label {
            objectName: "confirmTitle"
            width: parent.width
            text: dialog.title
            visible: text.length > 0
            wrapMode: Text.Wrap
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.textOnSurface
        }
        Label {
            objectName: "confirmMessage"
            width: parent.width
            text: dialog.message
            wrapMode: Text.Wrap
            color: Theme.textOnSurface
        }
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
