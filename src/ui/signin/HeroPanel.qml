import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// Introduces the application: badge, title, description, tags and three feature lines.
ColumnLayout {
    id: hero
    spacing: 0

    Rectangle {
        objectName: "heroBadge"
        Layout.alignment: Qt.AlignLeft
        implicitWidth: badge.implicitWidth + 28
        implicitHeight: badge.implicitHeight + 12
        radius: height / 2
        color: Theme.heroGround
        border.color: Theme.heroBorder
        Label {
            id: badge
            anchors.centerIn: parent
            text: "Lunch Distance Tracker"
            color: Theme.primary
            font.bold: true
            font.pixelSize: 13
        }
    }
    Label {
        objectName: "heroTitle"
        Layout.topMargin: 18
        Layout.fillWidth: true
        text: "Noonstride"
        font.pixelSize: 36
        font.weight: Font.ExtraBold
        lineHeight: 0.94
        color: Theme.heroText
        wrapMode: Text.Wrap
    }
    Label {
        objectName: "heroDescription"
        Layout.topMargin: 16
        Layout.fillWidth: true
        text: "基準地点から店までの距離＆階数の組み合わせて到達難易度、行ったお店の一覧をまとめて記録できるランチログアプリ。"
        lineHeight: 1.5
        wrapMode: Text.Wrap
        color: Theme.textOnSurface
        font.pixelSize: 16
    }
    Flow {
        objectName: "heroTags"
        Layout.topMargin: 26
        Layout.fillWidth: true
        spacing: 10
        Tag { label: "Google Sign-In" }
        Tag { label: "Yahoo" }
        Tag { label: "Building + Floor Fallback" }
    }
    ColumnLayout {
        objectName: "heroFeatures"
        Layout.topMargin: 28
        Layout.fillWidth: true
        spacing: 14
        HeroFeature {
            Layout.fillWidth: true
            title: "Search"
            text: "店名で候補を探し、見つからない時は建物名と住所から補完します。"
        }
        HeroFeature {
            Layout.fillWidth: true
            title: "Measure"
            text: "基準地点からの距離と階数を使って、移動の負荷を可視化します。"
        }
        HeroFeature {
            Layout.fillWidth: true
            title: "Record"
            text: "候補選択でも手入力でも、後から見返せる形でランチ記録を残せます。"
        }
    }
}
