import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Noonstride

// A bordered box whose header line (title and subtitle) opens and closes it. The children stay alive
// while it is closed, so their texts are kept. `open` is bound by the owner and `toggled` hands back the
// new state.
Rectangle {
    id: section
    property string title
    property string subtitle
    property bool open: false
    signal toggled(bool open)
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 2
    radius: 18
    color: "transparent"
    border.width: 1
    border.color: Theme.neutralBorder

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 1
        spacing: 0

        AbstractButton {
            id: header
            objectName: "sectionHeader"
            Layout.fillWidth: true
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: section.title
            Accessible.description: section.subtitle
            padding: 16
            onClicked: section.toggled(!section.open)
            Keys.onReturnPressed: section.toggled(!section.open)
            Keys.onEnterPressed: section.toggled(!section.open)

            contentItem: RowLayout {
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "sectionTitle"
                        Layout.fillWidth: true
                        text: section.title
                        color: Theme.textOnSurface
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    Label {
                        objectName: "sectionSubtitle"
                        Layout.fillWidth: true
                        text: section.subtitle
                        color: Theme.textOnSurfaceVariant
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                }
                IconImage {
                    Layout.alignment: Qt.AlignVCenter
                    source: Theme.icon("chevron_down")
                    sourceSize: Qt.size(22, 22)
                    color: Theme.textOnSurfaceVariant
                    rotation: section.open ? 180 : 0
                    Behavior on rotation { NumberAnimation { duration: Theme.animationDuration } }
                }
            }
            background: Rectangle {
                radius: 17
                color: header.down ? Theme.pressedOverlay : (header.hovered ? Theme.hoverOverlay : "transparent")
                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.primary
                    visible: header.visualFocus
                }
            }
        }

        Item {
            id: body
            objectName: "sectionBody"
            visible: section.open
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            implicitHeight: childrenRect.height
        }
    }
}
