import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// A check box with its title and an optional subtitle; its texts toggle it too. `checked` is bound by
// the owner and `toggled` hands back the new value.
Item {
    id: row
    property string title
    property string subtitle
    property bool checked: false
    signal toggled(bool checked)

    implicitWidth: layout.implicitWidth
    implicitHeight: layout.implicitHeight
    opacity: enabled ? 1 : 0.5
    Accessible.name: title

    function toggle() {
        if (row.enabled)
            row.toggled(!row.checked)
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        spacing: 4
        CheckBox {
            id: control
            objectName: "checkControl"
            Layout.alignment: Qt.AlignTop
            checked: row.checked
            enabled: row.enabled
            focusPolicy: Qt.StrongFocus
            Accessible.name: row.title
            onToggled: {
                const wanted = checked
                checked = Qt.binding(() => row.checked)
                row.toggled(wanted)
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            // The texts toggle too; the control handles its own clicks.
            TapHandler {
                enabled: row.enabled
                onTapped: row.toggle()
            }
            Layout.topMargin: 10
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.title
                color: Theme.textOnSurface
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                visible: row.subtitle.length > 0
                text: row.subtitle
                color: Theme.textOnSurfaceVariant
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }
}
