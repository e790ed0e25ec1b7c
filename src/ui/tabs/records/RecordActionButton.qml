import QtQuick
import QtQuick.Controls
import Noonstride

// A round icon button of a record's row or summary (edit, delete), named by its tooltip.
ToolButton {
    id: button
    property string iconName
    property string toolTip

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    icon.source: iconName.length > 0 ? Theme.icon(iconName) : ""
    icon.color: Theme.textOnSurfaceVariant
    icon.width: 20
    icon.height: 20
    ToolTip.visible: hovered || visualFocus
    ToolTip.delay: 400
    ToolTip.text: toolTip
    Accessible.name: toolTip
}
