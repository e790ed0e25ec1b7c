import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Noonstride

// Every button of the program. `kind` is "filled", "outlined", "tonal" or "text"; `iconName` names an icon
// of the module's icons folder. While `busy`, a small progress ring takes the icon's place, or the
// label's when `busyReplacesLabel`.
Button {
    id: control
    property string kind: "filled"
    property string iconName: ""
    property bool busy: false
    property bool busyReplacesLabel: false
    property int ringSize: 16

    readonly property bool isFilled: kind === "filled"
    readonly property color foreground: !enabled ? Theme.disabledText
                                       : isFilled ? Theme.textOnPrimary : Theme.primary
    readonly property bool showsIcon: iconName.length > 0 && !busy

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitHeight: 40
    implicitWidth: Math.max(64, implicitContentWidth + leftPadding + rightPadding)
    leftPadding: kind === "text" ? 12 : (showsIcon || (busy && !busyReplacesLabel) ? 16 : 24)
    rightPadding: kind === "text" ? 12 : 24
    topPadding: 0
    bottomPadding: 0
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    Accessible.name: text

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            BusyRing {
                objectName: "buttonBusyRing"
                visible: control.busy
                anchors.verticalCenter: parent.verticalCenter
                width: control.ringSize
                height: control.ringSize
                color: control.isFilled ? Theme.textOnPrimary : Theme.primary
            }
            IconImage {
                visible: control.showsIcon
                anchors.verticalCenter: parent.verticalCenter
                source: control.iconName.length > 0 ? Theme.icon(control.iconName) : ""
                sourceSize: Qt.size(18, 18)
                color: control.foreground
            }
            Label {
                visible: !(control.busy && control.busyReplacesLabel)
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                color: control.foreground
                font.pixelSize: 14
                font.weight: Font.Medium
            }
        }
    }

    background: Rectangle {
        implicitHeight: 40
        radius: height / 2
        color: control.kind === "filled" ? (control.enabled ? Theme.primary : Theme.disabledGround)
             : control.kind === "tonal" ? (control.enabled ? Theme.tonalGround : Theme.disabledGround)
             : "transparent"
        border.width: control.kind === "outlined" ? 1 : 0
        border.color: control.enabled ? Theme.outline : Theme.disabledGround
        Behavior on color { ColorAnimation { duration: Theme.animationDuration } }

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.down ? Theme.pressedOverlay : (control.hovered && control.enabled ? Theme.hoverOverlay : "transparent")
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
}
