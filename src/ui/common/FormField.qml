import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Noonstride

// A labelled text field: the label (with " *" when required) above the box, the hint inside it, and under
// it the error line or the helper text ("必須" / "任意"). `text` is bound by the owner and `edited` hands
// back what the user typed; `lines` above 1 makes a multi-line field.
ColumnLayout {
    id: field
    property string label
    property bool isRequired: false
    property string hint: ""
    property string errorText: ""
    property bool showHelper: false
    property string iconName: ""
    property string text
    property int lines: 1
    property bool readOnly: false
    property int inputMethodHints: Qt.ImhNone
    readonly property Item editor: lines > 1 ? area : line
    readonly property bool editorFocused: editor.activeFocus

    signal edited(string text)
    signal accepted()

    spacing: 4
    Accessible.name: label

    function focusEditor() { editor.forceActiveFocus() }

    Label {
        objectName: "fieldLabel"
        Layout.fillWidth: true
        text: Formats.fieldLabel(field.label, field.isRequired)
        color: field.errorText.length > 0 ? Theme.error : (field.editorFocused ? Theme.primary : Theme.textOnSurfaceVariant)
        font.pixelSize: 13
        font.weight: Font.Medium
        elide: Text.ElideRight
    }

    Rectangle {
        id: box
        Layout.fillWidth: true
        implicitHeight: field.lines > 1 ? Math.max(area.implicitHeight, 24 * field.lines + 2 * Theme.fieldPadding - 8)
                                        : 48
        radius: Theme.fieldRadius
        color: field.readOnly ? Theme.readOnlyFieldFill : Theme.fieldFill
        border.width: field.editorFocused ? Theme.fieldFocusedOutlineWidth : Theme.fieldOutlineWidth
        border.color: field.errorText.length > 0 ? Theme.error : (field.editorFocused ? Theme.primary : Theme.fieldOutline)

        IconImage {
            id: icon
            visible: field.iconName.length > 0
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            source: visible ? Theme.icon(field.iconName) : ""
            sourceSize: Qt.size(20, 20)
            color: Theme.textOnSurfaceVariant
        }

        TextField {
            id: line
            objectName: "fieldInput"
            visible: field.lines <= 1
            anchors.fill: parent
            leftPadding: icon.visible ? 40 : Theme.fieldPadding
            rightPadding: Theme.fieldPadding
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            background: null
            text: field.text
            placeholderText: field.hint
            placeholderTextColor: Theme.textOnSurfaceVariant
            color: Theme.textOnSurface
            readOnly: field.readOnly
            selectByMouse: true
            inputMethodHints: field.inputMethodHints
            Accessible.name: field.label
            onTextEdited: field.edited(text)
            onAccepted: field.accepted()
        }

        TextArea {
            id: area
            objectName: "fieldInputArea"
            visible: field.lines > 1
            anchors.fill: parent
            leftPadding: Theme.fieldPadding
            rightPadding: Theme.fieldPadding
            topPadding: 12
            bottomPadding: 12
            background: null
            text: field.text
            placeholderText: field.hint
            placeholderTextColor: Theme.textOnSurfaceVariant
            color: Theme.textOnSurface
            readOnly: field.readOnly
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            Accessible.name: field.label
            // Tab moves on to the next field instead of typing a tab.
            KeyNavigation.priority: KeyNavigation.BeforeItem
            Keys.onTabPressed: event => { nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason); event.accepted = true }
            Keys.onBacktabPressed: event => { nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason); event.accepted = true }
            onTextChanged: if (activeFocus && text !== field.text) field.edited(text)
        }
    }

    Label {
        objectName: "fieldHelper"
        Layout.fillWidth: true
        Layout.leftMargin: Theme.fieldPadding
        visible: field.errorText.length > 0 || field.showHelper
        text: field.errorText.length > 0 ? field.errorText : Formats.helperText(field.isRequired)
        color: field.errorText.length > 0 ? Theme.error : Theme.textOnSurfaceVariant
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
