import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// The card holding the one action of the sign-in screen.
Rectangle {
    id: card
    required property GoogleAuthService authService

    implicitHeight: column.implicitHeight + 56
    radius: Theme.cardRadius
    color: Theme.card
    border.color: Theme.cardBorder

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 28
        spacing: 0

        Label {
            objectName: "signInHeading"
            Layout.fillWidth: true
            text: "Sign In"
            color: Theme.primary
            font.bold: true
            font.pixelSize: 22
            font.letterSpacing: 0.6
        }
        Label {
            objectName: "signInIntro"
            Layout.topMargin: 10
            Layout.fillWidth: true
            text: "Google アカウントでサインインして、基準地点からの距離と階数をまとめて記録します。"
            wrapMode: Text.Wrap
            color: Theme.textOnSurface
        }
        GoogleSignInAction {
            Layout.topMargin: 24
            Layout.fillWidth: true
            authService: card.authService
        }
        Label {
            objectName: "signInNote"
            Layout.topMargin: 18
            Layout.fillWidth: true
            text: "メール認証は後続対応です。先行公開版では Google ログインのみ提供します。"
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.textOnSurfaceVariant
        }
        Label {
            objectName: "signInError"
            visible: card.authService.hasErrorMessage
            Layout.topMargin: 16
            Layout.fillWidth: true
            text: card.authService.errorMessage
            wrapMode: Text.Wrap
            color: Theme.error
        }
    }
}
