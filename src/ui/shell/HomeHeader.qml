import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// The home screen's header bar: title at the start; user, provider and sign-out at the end.
ToolBar {
    id: header
    objectName: "homeHeader"
    required property NoonstrideController controller
    required property GoogleAuthService authService
    // Room for the title and the icon button, like an application bar.
    implicitHeight: 64

    background: Rectangle {
        color: Theme.surface
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.fieldOutline
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 8
        spacing: 12

        Label {
            text: "Noonstride"
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: Theme.primary
            Layout.fillWidth: true
        }
        Label {
            objectName: "userLabel"
            visible: header.authService.isSignedIn
            text: ShellRules.userLabel(header.authService.userEmail, header.authService.userDisplayName)
            color: Theme.textOnSurface
            elide: Text.ElideRight
            Layout.maximumWidth: 260
        }
        Tag {
            objectName: "providerLabel"
            label: ShellRules.providerLabel(header.controller.usesYahooSearch)
        }
        ToolButton {
            objectName: "signOutButton"
            icon.source: "qrc:/qt/qml/Noonstride/icons/logout.svg"
            icon.color: Theme.textOnSurfaceVariant
            ToolTip.visible: hovered
            ToolTip.text: "Sign out"
            Accessible.name: "Sign out"
            onClicked: header.authService.startSignOut()
        }
    }
}
