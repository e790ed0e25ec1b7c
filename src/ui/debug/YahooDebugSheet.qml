import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// What the search service returned for one Yahoo candidate: its name, the debug summary and the whole raw
// record, indented, in a selectable monospace text. Bound to a SheetRequest whose arguments hold "name",
// "lines" (the summary's {label, value} list) and "rawPayload" (the text to show).
ModalSheet {
    id: sheet
    objectName: "yahooDebugSheet"
    // Over the whole window, wherever the screen that opens it sits.
    parent: Overlay.overlay
    readonly property var arguments: request ? request.arguments : ({})

    Item {
        width: sheet.availableContentWidth
        implicitHeight: column.implicitHeight + 40
        height: implicitHeight

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 16

            Label {
                objectName: "debugSheetTitle"
                Layout.fillWidth: true
                text: sheet.arguments.name ?? ""
                color: Theme.textOnSurface
                font.pixelSize: 24
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
            }
            Label {
                Layout.fillWidth: true
                text: "Yahoo candidate debug"
                color: Theme.textOnSurfaceVariant
                font.pixelSize: 14
            }
            YahooDebugSummary {
                objectName: "debugSheetSummary"
                Layout.fillWidth: true
                lines: sheet.arguments.lines ?? []
                lineSpacing: 8
            }
            TextEdit {
                objectName: "rawPayloadText"
                Layout.fillWidth: true
                text: sheet.arguments.rawPayload ?? ""
                readOnly: true
                selectByMouse: true
                selectByKeyboard: true
                persistentSelection: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: 12
                color: Theme.textOnSurface
                selectionColor: Theme.tonalGround
                selectedTextColor: Theme.textOnSurface
                activeFocusOnTab: true
                Accessible.role: Accessible.EditableText
                Accessible.name: "raw JSON"
                Accessible.readOnly: true
            }
        }
    }
}
