import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    width: 1200
    height: 800
    visible: true
    title: "Noonstride"
    color: Theme.pageBackground

    LoadingPage {
        anchors.fill: parent
    }
}
