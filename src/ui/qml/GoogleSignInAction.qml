import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// The Google sign-in button: a login icon and the label, or a small busy ring while signing in.
Button {
    id: button
    objectName: "googleSignInButton"
    required property var authService
    readonly property bool busy: authService.isSigningIn

    text: "Google でサインイン"
    enabled: !busy
    implicitHeight: 52
    onClicked: authService.startSignIn()

    background: Rectangle {
        radius: 18
        color: button.enabled ? (button.down ? Qt.darker(Theme.primary, 1.15) : Theme.primary)
                              : Qt.rgba(15 / 255, 118 / 255, 110 / 255, 0.55)
        Behavior on color { ColorAnimation { duration: Theme.animationDuration } }
    }
    contentItem: RowLayout {
        spacing: 10
        Item { Layout.fillWidth: true }
        Item {
            implicitWidth: 20
            implicitHeight: 20
            Image {
                objectName: "signInIcon"
                anchors.centerIn: parent
                visible: !button.busy
                source: "qrc:/qt/qml/Noonstride/icons/login.svg"
                sourceSize: Qt.size(20, 20)
            }
            BusyRing {
                objectName: "signInBusyRing"
                anchors.centerIn: parent
                visible: button.busy
                width: 16
                height: 16
            }
        }
        Label {
            text: button.text
            color: "white"
            font.bold: true
        }
        Item { Layout.fillWidth: true }
    }
}
