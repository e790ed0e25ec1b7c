import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// Shown when the stored data or the configuration could not be read: the error, a retry, and a reset
// that keeps a backup copy of everything it removes.
Rectangle {
    id: page
    objectName: "loadFailedPage"
    required property NoonstrideController controller
    color: Theme.pageBackground

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 560)
        spacing: 16

        SectionCard {
            Layout.fillWidth: true
            title: "データを読み込めませんでした"
            subtitle: "保存されたデータまたは設定ファイルを読み込めませんでした。再試行しても解決しない場合は、データを初期化できます（現在のデータはバックアップとして残ります）。"

            ColumnLayout {
                width: parent.width
                spacing: 16
                TextArea {
                    objectName: "loadErrorText"
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    wrapMode: Text.Wrap
                    font.family: "monospace"
                    text: page.controller.loadError
                    background: Rectangle {
                        color: Theme.fieldFill
                        border.color: Theme.fieldOutline
                        radius: Theme.fieldRadius
                    }
                }
                Label {
                    id: resetResult
                    objectName: "resetResult"
                    visible: text.length > 0
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    color: Theme.textOnSurfaceVariant
                }
                RowLayout {
                    spacing: 12
                    AppButton {
                        objectName: "retryButton"
                        kind: "filled"
                        iconName: "refresh"
                        text: "再試行"
                        onClicked: page.controller.startRetryLoad()
                    }
                    AppButton {
                        objectName: "resetButton"
                        kind: "outlined"
                        text: "データを初期化"
                        onClicked: confirm.open()
                    }
                }
            }
        }
    }

    Connections {
        target: page.controller
        function onStoredDataReset(backupPath, error) {
            resetResult.text = error.length > 0 ? "初期化できませんでした: " + error
                             : backupPath.length > 0 ? "バックアップを保存しました: " + backupPath : ""
        }
    }

    ConfirmDialog {
        id: confirm
        objectName: "resetConfirmDialog"
        title: "データを初期化しますか？"
        message: "基準地点・登録地・記録をすべて削除して読み込み直します。削除する前に、現在のデータをバックアップファイルとしてアプリのデータフォルダに保存します。"
        onFinished: confirmed => {
            if (confirmed)
                page.controller.startResetStoredData()
        }
    }
}
