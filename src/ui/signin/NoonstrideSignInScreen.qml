import QtQuick
import QtQuick.Controls
import Noonstride

// The screen a signed-out user sees: the hero panel introducing the app and the sign-in card, side by
// side when there is room, otherwise one above the other (runs 24 apart, each centred).
Item {
    id: screen
    objectName: "signInScreen"
    required property GoogleAuthService authService

    SignInBackground {
        anchors.fill: parent
    }

    Flickable {
        id: scroller
        objectName: "signInScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(content.height + 48, height)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        readonly property real contentAreaWidth: Math.min(width - 48, 960)
        readonly property var layout: ShellRules.signInLayout(contentAreaWidth)
        readonly property bool sideBySide: !layout.stacked

        Item {
            id: content
            objectName: "signInContent"
            width: scroller.contentAreaWidth
            height: scroller.sideBySide ? Math.max(hero.height, card.height) : hero.height + 24 + card.height
            x: (scroller.width - width) / 2
            y: (scroller.contentHeight - height) / 2

            readonly property real rowWidth: scroller.layout.heroWidth + scroller.layout.spacing
                                             + scroller.layout.cardWidth

            HeroPanel {
                id: hero
                objectName: "heroPanel"
                width: scroller.layout.heroWidth
                x: scroller.sideBySide ? (content.width - content.rowWidth) / 2 : (content.width - width) / 2
                y: scroller.sideBySide ? (content.height - height) / 2 : 0
            }
            SignInCard {
                id: card
                objectName: "signInCard"
                width: scroller.layout.cardWidth
                authService: screen.authService
                x: scroller.sideBySide ? hero.x + hero.width + scroller.layout.spacing : (content.width - width) / 2
                y: scroller.sideBySide ? (content.height - height) / 2 : hero.height + 24
            }
        }
    }
}
