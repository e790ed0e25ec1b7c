import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// Asks before a destructive action: "キャンセル", then "削除". "削除" answers true; "キャンセル" and any other
// way of closing answer false. Bound to a `prompt`, it opens when the prompt asks and gives it the
// answer; without one, the owner opens it and reads `finished`.
Dialog {
    id: dialog
    property ConfirmationPrompt prompt: null
    property string message
    property string confirmText: "削除"
    signal finished(bool confirmed)

    property bool confirmed: false
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    width: Math.max(0, Math.min(parent ? parent.width - 48 : 420, 420))
    padding: 24
    topPadding: 24
    bottomPadding: 16

    function answer(value) {
        confirmed = value
        close()
    }

    Connections {
        target: dialog.prompt
        function onChanged() {
            if (dialog.prompt.isOpen) {
                dialog.title = dialog.prompt.title
                dialog.message = dialog.prompt.message
                dialog.open()
            } else if (dialog.opened) {
                dialog.close()
            }
        }
    }

    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.surface
        border.color: Theme.cardBorder
    }

    // The title sits in the content rather than in the stock header: with both wrapping, a change of
    // width that moves a line break sent the stock layout into a binding loop on implicitHeight.
    header: null
    contentItem: ColumnLayout {
        spacing: 12
        Label {
            objectName: "confirmTitle"
            Layout.fillWidth: true
            text: dialog.title
            visible: text.length > 0
            wrapMode: Text.Wrap
            font.pixelSize: 20
            color: Theme.textOnSurface
        }
        Label {
            objectName: "confirmMessage"
            Layout.fillWidth: true
            text: dialog.message
            wrapMode: Text.Wrap
            color: Theme.textOnSurfaceVariant
            font.pixelSize: 14
            lineHeight: 1.2
        }
    }
    footer: Item {
        implicitHeight: buttons.implicitHeight + 24
        RowLayout {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.top: parent.top
            spacing: 8
            AppButton {
                objectName: "cancelButton"
                kind: "text"
                text: "キャンセル"
                onClicked: dialog.answer(false)
            }
            AppButton {
                objectName: "confirmButton"
                kind: "tonal"
                iconName: "delete"
                text: dialog.confirmText
                onClicked: dialog.answer(true)
            }
        }
    }
    onAboutToShow: confirmed = false
    onClosed: {
        finished(confirmed)
        if (prompt && prompt.isOpen)
            prompt.answer(confirmed)
    }
}
