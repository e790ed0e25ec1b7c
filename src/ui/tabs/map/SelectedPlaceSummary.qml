import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Noonstride

// The selected place: its name with the buttons that edit its latest record and delete its records at
// this base, its address, and its figures as tags.
Rectangle {
    id: summary
    property string name
    property string address
    property var tags: []

    signal editRequested()
    signal deleteRequested()

    implicitHeight: column.implicitHeight + 28
    radius: 20
    color: Theme.tileGround
    border.color: Theme.neutralBorder

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            IconImage {
                source: Theme.icon("store")
                sourceSize: Qt.size(22, 22)
                color: Theme.primary
            }
            Label {
                objectName: "summaryName"
                Layout.fillWidth: true
                text: summary.name
                color: Theme.textOnSurface
                font.pixelSize: 17
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            RecordActionButton {
                objectName: "editLatestRecordButton"
                iconName: "edit"
                toolTip: "最新記録を編集"
                onClicked: summary.editRequested()
            }
            RecordActionButton {
                objectName: "deletePlaceRecordsButton"
                iconName: "delete"
                toolTip: "このお店の記録を削除"
                onClicked: summary.deleteRequested()
            }
        }
        Label {
            objectName: "summaryAddress"
            Layout.fillWidth: true
            Layout.rightMargin: 8
            visible: summary.address.length > 0
            text: summary.address
            color: Theme.textOnSurfaceVariant
            wrapMode: Text.Wrap
        }
        Flow {
            Layout.fillWidth: true
            Layout.rightMargin: 8
            spacing: 8
            Repeater {
                model: summary.tags
                delegate: Tag {
                    required property string modelData
                    label: modelData
                }
            }
        }
    }
}
