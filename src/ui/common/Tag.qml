import QtQuick
import QtQuick.Controls

// A pill-shaped label holding one line of text.
Rectangle {
    id: tag
    property alias label: text.text

    implicitWidth: text.implicitWidth + 20
    implicitHeight: text.implicitHeight + 12
    radius: height / 2
    color: Theme.tagGround

    Label {
        id: text
        anchors.centerIn: parent
        maximumLineCount: 1
        elide: Text.ElideRight
        width: Math.min(implicitWidth, tag.width - 20)
        color: Theme.primary
        font.pixelSize: 13
        font.weight: Font.Medium
    }
}
