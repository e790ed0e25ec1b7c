import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// The signed-in home screen: header, four destinations and the four tab views in a stack. A view is made
// the first time its tab is shown and then kept alive, so the home screen opens with the Base tab alone.
Item {
    id: home
    objectName: "home"
    required property NoonstrideController controller
    required property GoogleAuthService authService
    property TileSource tileSource: null
    property int selectedTab: 0
    // Which views have been made: once shown, a tab keeps its view (scroll position, map camera, forms).
    property var madeTabs: [true, false, false, false]
    onSelectedTabChanged: {
        if (!madeTabs[selectedTab]) {
            const made = madeTabs.slice()
            made[selectedTab] = true
            madeTabs = made
        }
    }
    // The one transient message line of the home screen, shared by every tab.
    readonly property TransientMessages messages: messages

    TransientMessages {
        id: messages
    }

    readonly property bool wide: ShellRules.isWideLayout(width)
    readonly property var destinations: [
        { label: "Base", icon: "pin" },
        { label: "Register", icon: "pin_add" },
        { label: "Map", icon: "map" },
        { label: "Records", icon: "trophy" }
    ]

    function iconSource(name, selected) {
        return "qrc:/qt/qml/Noonstride/icons/" + name + (selected ? "_filled" : "_outlined") + ".svg"
    }

    LoadingPage {
        anchors.fill: parent
        visible: home.controller.isLoading
    }

    LoadFailedPage {
        anchors.fill: parent
        visible: !home.controller.isLoading && home.controller.loadError.length > 0
        controller: home.controller
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !home.controller.isLoading && home.controller.loadError.length === 0

        HomeHeader {
            Layout.fillWidth: true
            controller: home.controller
            authService: home.authService
        }

        // After a reset from the load-failure page the home screen replaces that page, so the backup's
        // location is told here, until the user closes the notice.
        Rectangle {
            id: resetNotice
            objectName: "resetNotice"
            property string backupPath: ""
            visible: backupPath.length > 0
            Layout.fillWidth: true
            implicitHeight: noticeRow.implicitHeight + 16
            color: Theme.tagGround

            RowLayout {
                id: noticeRow
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 8
                spacing: 8
                Label {
                    objectName: "resetNoticeText"
                    Layout.fillWidth: true
                    text: "データを初期化しました。以前のデータのバックアップ: " + resetNotice.backupPath
                    color: Theme.textOnSurface
                    wrapMode: Text.WrapAnywhere
                }
                AppButton {
                    objectName: "resetNoticeClose"
                    kind: "text"
                    text: "閉じる"
                    onClicked: resetNotice.backupPath = ""
                }
            }

            Connections {
                target: home.controller
                function onStoredDataReset(backupPath, error) {
                    if (error.length === 0)
                        resetNotice.backupPath = backupPath
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            NavigationRail {
                id: rail
                visible: home.wide
                Layout.fillHeight: true
                destinations: home.destinations
                currentIndex: home.selectedTab
                iconFor: home.iconSource
                onActivated: index => home.selectedTab = index
            }
            Rectangle {
                visible: home.wide
                Layout.fillHeight: true
                implicitWidth: 1
                color: Theme.fieldOutline
            }

            Item {
                id: bodyArea
                objectName: "tabBodyArea"
                Layout.fillWidth: true
                Layout.fillHeight: true

                StackLayout {
                    id: body
                    objectName: "tabStack"
                    currentIndex: home.selectedTab
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: home.wide ? Math.min(parent.width, ShellRules.bodyMaxWidth) : parent.width

                    Loader {
                        active: home.madeTabs[0]
                        sourceComponent: BaseLocationTab { objectName: "baseTab"; controller: home.controller; messages: home.messages; tileSource: home.tileSource }
                    }
                    Loader {
                        active: home.madeTabs[1]
                        sourceComponent: RegisterTab { objectName: "registerTab"; controller: home.controller; messages: home.messages; tileSource: home.tileSource }
                    }
                    Loader {
                        active: home.madeTabs[2]
                        sourceComponent: MapTab { objectName: "mapTab"; controller: home.controller; messages: home.messages; tileSource: home.tileSource }
                    }
                    Loader {
                        active: home.madeTabs[3]
                        sourceComponent: RecordsTab { objectName: "recordsTab"; controller: home.controller; messages: home.messages }
                    }
                }
            }
        }

        NavigationBar {
            visible: !home.wide
            Layout.fillWidth: true
            destinations: home.destinations
            currentIndex: home.selectedTab
            iconFor: home.iconSource
            onActivated: index => home.selectedTab = index
        }
    }

    TransientMessageBar {
        messages: home.messages
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        // Above the bottom navigation bar in the narrow layout.
        anchors.bottomMargin: home.wide ? 24 : 96
        z: 10
    }
}
