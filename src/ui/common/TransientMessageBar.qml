import QtQuick
import QtQuick.Controls
import Noonstride

// The transient message at the bottom of the window: one line, shown while `messages` holds one.
Rectangle {
    id: bar
    objectName: "transientMessage"
    property TransientMessages messages: null
    readonly property bool shown: messages !== null && messages.isShown
    property string shownText: ""

    implicitWidth: Math.min(label.implicitWidth + 48, parent ? parent.width - 32 : 600)
    implicitHeight: 48
    radius: 12
    color: Theme.messageGround
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: Theme.animationDuration } }
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    // Keeps the last text while the bar fades out.
    Connections {
        target: bar.messages
        function onChanged() {
            if (bar.messages.isShown)
                bar.shownText = bar.messages.text
        }
    }

    Label {
        id: label
        objectName: "transientMessageText"
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        verticalAlignment: Text.AlignVCenter
        text: bar.shownText
        color: Theme.messageText
        font.pixelSize: 14
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
