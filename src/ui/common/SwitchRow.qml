import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// A switch with its title and an optional subtitle; its texts toggle it too. `checked` is bound by the
// owner and `toggled` hands back the new value.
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
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            // The texts toggle too; the control handles its own clicks.
            TapHandler {
                enabled: row.enabled
                onTapped: row.toggle()
            }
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
        Switch {
            id: control
            objectName: "switchControl"
            checked: row.checked
            enabled: row.enabled
            focusPolicy: Qt.StrongFocus
            Accessible.name: row.title
            padding: 0
            implicitWidth: 52
            implicitHeight: 32
            // Drawn here rather than by the style: its handle is an elevation effect that the software
            // renderer leaves out.
            indicator: Rectangle {
                implicitWidth: 52
                implicitHeight: 32
                x: control.leftPadding
                y: (control.height - height) / 2
                radius: height / 2
                color: control.checked ? Theme.primary : Theme.tileGround
                border.width: control.checked ? 0 : 2
                border.color: Theme.outline
                opacity: control.enabled ? 1 : 0.5
                Behavior on color { ColorAnimation { duration: Theme.animationDuration } }
                Rectangle {
                    readonly property real size: control.checked ? 24 : 16
                    width: size
                    height: size
                    radius: size / 2
                    x: control.checked ? parent.width - size - 4 : 8
                    y: (parent.height - size) / 2
                    color: control.checked ? Theme.textOnPrimary : Theme.outline
                    Behavior on x { NumberAnimation { duration: Theme.animationDuration; easing.type: Easing.OutCubic } }
                }
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -3
                    radius: height / 2
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.primary
                    visible: control.visualFocus
                }
            }
            contentItem: Item {}
            // The owner decides: the switch shows `checked` again after telling it.
            onToggled: {
                const wanted = checked
                checked = Qt.binding(() => row.checked)
                row.toggled(wanted)
            }
        }
    }
}
