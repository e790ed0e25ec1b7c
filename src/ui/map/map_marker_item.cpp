/*
 * Places the item so that its centre lies on the screen point of its coordinate. It does this
 * again when the coordinate, the map's view or its own size changes, and it tracks whether its box
 * overlaps the map.
 */
#include "map_marker_item.h"

#include "tile_map.h"

#include <cmath>

namespace noonstride {

MapMarkerItem::MapMarkerItem(QQuickItem *parent) : MapLayerItem(parent) {}

void MapMarkerItem::setLatitude(double latitude)
{
    if (latitude == m_latitude)
        return;
    m_latitude = latitude;
    // relayout runs before the signal, so handlers already see the new position.
    relayout();
    emit coordinateChanged();
}

void MapMarkerItem::setLongitude(double longitude)
{
    if (longitude == m_longitude)
        return;
    m_longitude = longitude;
    relayout();
    emit coordinateChanged();
}

void MapMarkerItem::relayout()
{
    if (!map())
        return;
    const QPointF onMap = map()->fromCoordinate(m_latitude, m_longitude);
    const QPointF point = fromMapToParent(onMap);
    // A coordinate that maps to a non-finite point leaves the item where it was.
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return;
    // The flag marks this move as the item's own, so that geometryChange does not start another
    // relayout.
    m_positioning = true;
    setPosition(point - QPointF(width() / 2.0, height() / 2.0));
    m_positioning = false;
    // The box is tested in the map's coordinates, where the map's area is the rectangle from (0,
    // 0) to the map's size.
    const QRectF box(onMap - QPointF(width() / 2.0, height() / 2.0), size());
    const bool inView = box.intersects(QRectF(0, 0, map()->width(), map()->height()));
    if (inView != m_inView) {
        m_inView = inView;
        emit inViewChanged();
    }
}

void MapMarkerItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    MapLayerItem::geometryChange(newGeometry, oldGeometry);
    // A new size moves the box so that its centre stays on the coordinate.
    if (!m_positioning && newGeometry.size() != oldGeometry.size())
        relayout();
}

} // namespace noonstride
