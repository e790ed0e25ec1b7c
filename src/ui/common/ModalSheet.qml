import QtQuick
import QtQuick.Controls
import Noonstride

// A sheet rising from the bottom of the window, at most as tall as the window, its content scrolling
// when longer. It closes on a click outside, on Escape, when dragged down, or through finish(result).
// `closedWith` gives the result: true when the content finished with true, false when dismissed. Bound
// to a `request`, it opens when the request opens and gives the request its result.
Drawer {
    id: sheet
    property SheetRequest request: null
    property real maximumContentWidth: 760
    default property alias content: body.data
    readonly property real availableContentWidth: Math.min(width, maximumContentWidth)
    signal closedWith(bool result)

    property bool result: false
    function finish(value) {
        result = value
        close()
    }
    // Scrolls the content so that `item`, one of its descendants, is wholly in view, with `margin` (0
    // when not given) around it.
    function ensureVisible(item, margin) {
        const space = margin === undefined ? 0 : margin
        const top = item.mapToItem(flick.contentItem, 0, 0).y - space
        const bottom = top + item.height + 2 * space
        if (bottom > flick.contentY + flick.height)
            flick.contentY = bottom - flick.height
        else if (top < flick.contentY)
            flick.contentY = top
    }

    edge: Qt.BottomEdge
    modal: true
    focus: true
    interactive: true
    // Never opened by a swipe from the window's edge; only by its owner.
    dragMargin: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? parent.width : 0
    height: Math.min(flick.contentHeight + handleArea.height, parent ? parent.height : 0)
    padding: 0
    // The keyboard goes back to where it was when the sheet opened (the button that opened it), with its
    // focus ring when it had one.
    property Item focusBeforeOpening: null
    property bool focusWasVisual: false
    onAboutToShow: {
        result = false
        const window = parent ? parent.Window.window : null
        focusBeforeOpening = window ? window.activeFocusItem : null
        focusWasVisual = focusBeforeOpening !== null && focusBeforeOpening.visualFocus === true
    }
    onClosed: {
        const returnTo = focusBeforeOpening
        focusBeforeOpening = null
        if (returnTo && returnTo.visible)
            returnTo.forceActiveFocus(focusWasVisual ? Qt.TabFocusReason : Qt.OtherFocusReason)
        closedWith(result)
        if (request && request.isOpen)
            request.finish(result)
    }

    Connections {
        target: sheet.request
        function onChanged() {
            if (sheet.request.isOpen && !sheet.visible)
                sheet.open()
            else if (!sheet.request.isOpen && sheet.visible)
                sheet.close()
        }
    }

    background: Rectangle {
        color: Theme.surface
        radius: Theme.cardRadius
        // Square corners at the bottom edge: the rounded rectangle reaches below the window.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: Item {
        Item {
            id: handleArea
            width: parent.width
            height: 20
            Rectangle {
                anchors.centerIn: parent
                width: 36
                height: 4
                radius: 2
                color: Theme.outline
            }
        }
        Flickable {
            id: flick
            objectName: "sheetFlickable"
            anchors.top: handleArea.bottom
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: sheet.availableContentWidth
            contentWidth: width
            contentHeight: body.childrenRect.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Item {
                id: body
                width: flick.width
                height: childrenRect.height
            }
        }
    }
}
