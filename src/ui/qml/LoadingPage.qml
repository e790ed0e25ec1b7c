import QtQuick
import QtQuick.Controls

// A page with only a centred progress ring.
Rectangle {
    objectName: "loadingPage"
    color: Theme.pageBackground
    BusyIndicator {
        anchors.centerIn: parent
        running: true
    }
}
