import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// The line at the foot of the sheet: what is still missing, and the save button.
RowLayout {
    id: bar
    property bool canSubmit: false
    property bool isSaving: false
    property string text
    property string buttonText
    signal save()

    spacing: 12

    Label {
        objectName: "saveBarText"
        Layout.fillWidth: true
        text: bar.text
        color: bar.canSubmit ? Theme.primary : Theme.secondary
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    AppButton {
        objectName: "saveButton"
        kind: "filled"
        text: bar.buttonText
        enabled: bar.canSubmit && !bar.isSaving
        busy: bar.isSaving
        onClicked: bar.save()
        Keys.onReturnPressed: if (enabled) bar.save()
        Keys.onEnterPressed: if (enabled) bar.save()
    }
}
