import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects as Effects

// A titled panel: title, subtitle and content one under the other, on a soft gradient.
Item {
    id: card
    property string title
    property string subtitle
    default property alias content: body.data

    implicitWidth: column.implicitWidth + 40
    implicitHeight: column.implicitHeight + 40

    // The shadow is a shader effect, which the software renderer cannot draw: there the card has none.
    readonly property bool effects: GraphicsInfo.api !== GraphicsInfo.Software

    // The shadow reads the ground through a plain wrapper, so that its blur margin never changes the
    // ground's own size.
    Effects.DropShadow {
        visible: card.effects
        anchors.fill: groundBox
        source: groundBox
        verticalOffset: 14
        radius: 24
        samples: 49
        color: Theme.cardShadow
    }

    Item {
        id: groundBox
        anchors.fill: parent

        // A plain rectangle rather than a layered shape: every renderer draws it smooth and clipped, and
        // the software renderer redraws a layer on every frame.
        Rectangle {
            id: ground
            objectName: "cardGround"
            anchors.fill: parent
            radius: Math.min(28, width / 2, height / 2)
            border.width: 1
            border.color: Theme.cardStroke
            antialiasing: true
            gradient: Gradient {
                GradientStop { position: 0; color: "white" }
                GradientStop { position: 1; color: Theme.cardGradientEnd }
            }
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Label {
                text: card.title
                font.pixelSize: 24
                font.weight: Font.Normal
                color: Theme.textOnSurface
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                text: card.subtitle
                visible: text.length > 0
                color: Theme.textOnSurfaceVariant
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        // Without content the card ends 20 below the subtitle, as it starts 20 above the title.
        Item {
            id: body
            visible: children.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
