/*
 * Looks for the nearest TileMap among the item's ancestors when the component completes and
 * whenever its parent changes. The item then relayouts on that map's viewChanged, and converts map
 * points into its parent's coordinates.
 */
#include "map_layer_item.h"

#include "tile_map.h"

namespace noonstride {

MapLayerItem::MapLayerItem(QQuickItem *parent) : QQuickItem(parent) {}

void MapLayerItem::componentComplete()
{
    QQuickItem::componentComplete();
    // Items nested in other items are given their parent before that parent is itself placed in the map.
    findMap();
}

void MapLayerItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged)
        findMap();
}

QPointF MapLayerItem::fromMapToParent(QPointF point) const
{
    QQuickItem *parent = parentItem();
    // With no parent, or with the map itself as the parent, the two coordinate systems are the
    // same.
    if (!parent || parent == m_map)
        return point;
    return parent->mapFromItem(m_map, point);
}

void MapLayerItem::findMap()
{
    TileMap *found = nullptr;
    for (QQuickItem *ancestor = parentItem(); ancestor && !found; ancestor = ancestor->parentItem())
        found = qobject_cast<TileMap *>(ancestor);
    if (found == m_map)
        return;
    // disconnect(this) drops every connection from the old map to this item.
    if (m_map)
        m_map->disconnect(this);
    m_map = found;
    if (m_map)
        connect(m_map, &TileMap::viewChanged, this, &MapLayerItem::relayout);
    emit mapChanged();
    // relayout runs even when no map was found; subclasses return early in that case.
    relayout();
}

} // namespace noonstride
