import QtQuick
import QtQuick.Controls
import Noonstride

// A page with only a centred progress ring.
Rectangle {
    objectName: "loadingPage"
    color: Theme.pageBackground
    BusyIndicator {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        running: true
        Accessible.name: "読み込み中"
    }
}
