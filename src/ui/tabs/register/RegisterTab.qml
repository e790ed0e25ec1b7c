import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Noonstride

// Placeholder until the tab's own screens arrive: its first card with a short note.
ScrollView {
    id: tab
    required property NoonstrideController controller
    property TransientMessages messages: null
    property TileSource tileSource: null
    contentWidth: availableWidth

    ColumnLayout {
        width: tab.availableWidth
        spacing: 16
        SectionCard {
            Layout.fillWidth: true
            Layout.margins: 20
            title: "Place Search"
            subtitle: "ランチ候補の検索と記録はこの画面に追加されます。"
        }
    }
}
