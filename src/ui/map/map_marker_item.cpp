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
    const QPointF point = fromMapToParent(map()->fromCoordinate(m_latitude, m_longitude));
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return;
    m_positioning = true;
    setPosition(point - QPointF(width() / 2.0, height() / 2.0));
    m_positioning = false;
}

void MapMarkerItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    MapLayerItem::geometryChange(newGeometry, oldGeometry);
    // A new size moves the box so that its centre stays on the coordinate.
    if (!m_positioning && newGeometry.size() != oldGeometry.size())
        relayout();
}

} // namespace noonstride
