import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// One history row: place and date with the edit and delete buttons, address, the measured tags, the
// floors line and the visit's notes. Every text comes ready from the list model.
Rectangle {
    id: tile
    required property string recordId
    required property string placeName
    required property string dateText
    required property string address
    required property var tags
    required property string floorsLine
    required property string menuLine
    required property string priceLine
    required property string paymentLine
    required property string memo

    signal editRequested()
    signal deleteRequested()

    objectName: "recordTile_" + recordId
    implicitHeight: column.implicitHeight + 32
    radius: 20
    color: Theme.tileGround
    border.color: Theme.neutralBorder

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        anchors.rightMargin: 8
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                Layout.fillWidth: true
                text: tile.placeName
                color: Theme.textOnSurface
                font.pixelSize: 17
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Label {
                objectName: "recordDate"
                text: tile.dateText
                color: Theme.textOnSurfaceVariant
            }
            RecordActionButton {
                objectName: "editRecordButton"
                iconName: "edit"
                toolTip: "編集して再保存"
                onClicked: tile.editRequested()
            }
            RecordActionButton {
                objectName: "deleteRecordButton"
                iconName: "delete"
                toolTip: "削除"
                onClicked: tile.deleteRequested()
            }
        }
        Label {
            Layout.fillWidth: true
            Layout.rightMargin: 8
            text: tile.address
            color: Theme.textOnSurfaceVariant
            elide: Text.ElideRight
        }
        Flow {
            Layout.fillWidth: true
            Layout.rightMargin: 8
            spacing: 8
            Repeater {
                model: tile.tags
                delegate: Tag {
                    required property string modelData
                    label: modelData
                }
            }
        }
        Label {
            text: tile.floorsLine
            color: Theme.textOnSurface
        }
        Repeater {
            model: [tile.menuLine, tile.priceLine, tile.paymentLine, tile.memo]
            delegate: Label {
                required property string modelData
                Layout.fillWidth: true
                Layout.rightMargin: 8
                visible: modelData.length > 0
                text: modelData
                color: Theme.textOnSurface
                wrapMode: Text.Wrap
            }
        }
    }
}
