import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Noonstride

// One lunch candidate: name (with an arrow while selected), address, tags, and with debugging on for a
// Yahoo candidate its summary and a "Debug" button; then "この候補で記録". The whole box selects it, also
// with Enter or Space when it has the keyboard focus. Its texts are a PlaceTileModel row's roles.
Rectangle {
    id: tile
    required property string title
    required property string address
    required property var tags
    required property bool isSelected
    required property bool showsDebug
    required property var debugLines
    signal select()
    signal record()
    signal openDebug()

    implicitHeight: column.implicitHeight + 32
    radius: 16
    color: isSelected ? Theme.selectedGround : Theme.tileGround
    border.width: isSelected ? 2 : 1
    border.color: isSelected ? Theme.selectedBorder : Theme.neutralBorder
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.selected: isSelected
    Accessible.onPressAction: tile.select()
    Keys.onReturnPressed: tile.select()
    Keys.onEnterPressed: tile.select()
    Keys.onSpacePressed: tile.select()

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.select()
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: tile.radius + 3
        color: "transparent"
        border.width: 2
        border.color: Theme.primary
        visible: tile.activeFocus
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: tile.width - 32
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                objectName: "tileTitle"
                Layout.fillWidth: true
                text: tile.title
                color: Theme.textOnSurface
                font.pixelSize: 17
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            IconImage {
                objectName: "selectedArrow"
                visible: tile.isSelected
                source: Theme.icon("navigation")
                sourceSize: Qt.size(20, 20)
                color: Theme.selectedBorder
            }
        }
        Label {
            objectName: "tileAddress"
            Layout.fillWidth: true
            visible: text.length > 0
            text: tile.address
            color: Theme.textOnSurfaceVariant
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Flow {
            objectName: "tileTags"
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: tile.tags
                // One height for every tag, whichever font its text falls back to.
                delegate: Tag {
                    required property string modelData
                    height: 30
                    label: modelData
                }
            }
        }
        YahooDebugSummary {
            objectName: "debugSummary"
            Layout.fillWidth: true
            visible: tile.showsDebug
            lines: tile.debugLines
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            AppButton {
                objectName: "debugButton"
                visible: tile.showsDebug
                kind: "outlined"
                iconName: "bug"
                text: "Debug"
                onClicked: tile.openDebug()
            }
            AppButton {
                objectName: "recordCandidateButton"
                kind: "filled"
                text: "この候補で記録"
                Accessible.name: tile.title + " をこの候補で記録"
                onClicked: tile.record()
            }
        }
    }
}
