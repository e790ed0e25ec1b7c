import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// A building found by the building search: its name, address and tags, the note that the searched shop
// name is used, and "この建物情報で記録". Its texts are a PlaceTileModel row's roles.
Rectangle {
    id: tile
    required property string title
    required property string address
    required property var tags
    required property string note
    signal use()

    implicitHeight: column.implicitHeight + 28
    radius: 16
    color: Theme.tileGround
    border.width: 1
    border.color: Theme.neutralBorder

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: tile.width - 28
        spacing: 8

        Label {
            objectName: "buildingTitle"
            Layout.fillWidth: true
            text: tile.title
            color: Theme.textOnSurface
            font.pixelSize: 16
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            visible: text.length > 0
            text: tile.address
            color: Theme.textOnSurfaceVariant
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Flow {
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
        Label {
            objectName: "buildingNote"
            Layout.fillWidth: true
            text: tile.note
            color: Theme.textOnSurfaceVariant
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "useBuildingButton"
            Layout.alignment: Qt.AlignRight
            kind: "tonal"
            text: "この建物情報で記録"
            Accessible.name: tile.title + " の建物情報で記録"
            onClicked: tile.use()
        }
    }
}
