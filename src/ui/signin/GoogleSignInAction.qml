import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Noonstride

// The Google sign-in button: a login icon and the label, or a small busy ring while signing in.
Button {
    id: button
    objectName: "googleSignInButton"
    required property GoogleAuthService authService
    readonly property bool busy: authService.isSigningIn

    text: "Google でサインイン"
    enabled: !busy
    implicitHeight: 52
    onClicked: authService.startSignIn()

    background: Rectangle {
        radius: 18
        color: button.enabled ? (button.down ? Qt.darker(Theme.primary, 1.15) : Theme.primary)
                              : Theme.primaryMuted
        Behavior on color { ColorAnimation { duration: Theme.animationDuration } }
    }
    contentItem: RowLayout {
        spacing: 10
        Item { Layout.fillWidth: true }
        Item {
            implicitWidth: 20
            implicitHeight: 20
            IconImage {
                objectName: "signInIcon"
                anchors.centerIn: parent
                visible: !button.busy
                source: "qrc:/qt/qml/Noonstride/icons/login.svg"
                sourceSize: Qt.size(20, 20)
                color: Theme.textOnPrimary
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
            color: Theme.textOnPrimary
            font.bold: true
        }
        Item { Layout.fillWidth: true }
    }
}
