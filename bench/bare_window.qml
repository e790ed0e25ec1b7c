import QtQuick

// The least a Qt Quick window shows: a filled page with one line of text.
Rectangle {
    color: "#F3EEE2"
    Text {
        anchors.centerIn: parent
        text: "Noonstride"
        font.pixelSize: 22
    }
}
