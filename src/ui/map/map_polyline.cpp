/*
 * On each relayout, turns the path into screen points of the map and sizes the item to cover the
 * whole map. The dash pattern is fitted again whenever the points, stroke width, dash or gap
 * change. The pattern is divided by the stroke width because the Shape measures dashes in stroke
 * widths.
 */
#include "map_polyline.h"

#include "dash_pattern.h"
#include "tile_map.h"

#include <QVariantMap>
#include <cmath>

namespace noonstride {

MapPolyline::MapPolyline(QQuickItem *parent) : MapLayerItem(parent) {}

void MapPolyline::setPath(const QVariantList &path)
{
    if (path == m_path)
        return;
    m_path = path;
    relayout();
    emit pathChanged();
}

QVariantList MapPolyline::points() const
{
    QVariantList list;
    list.reserve(m_points.size());
    for (const QPointF &point : m_points)
        list.append(point);
    return list;
}

void MapPolyline::setStrokeWidth(double width)
{
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = width;
    updateDashPattern();
    emit strokeWidthChanged();
}

void MapPolyline::setDashLength(double length)
{
    if (length == m_dashLength)
        return;
    m_dashLength = length;
    updateDashPattern();
    emit dashChanged();
}

void MapPolyline::setGapLength(double length)
{
    if (length == m_gapLength)
        return;
    m_gapLength = length;
    updateDashPattern();
    emit dashChanged();
}

void MapPolyline::updateDashPattern()
{
    QList<qreal> pattern;
    // A non-positive dash, or a stroke width that cannot be divided by, leaves the pattern empty.
    if (m_dashLength > 0.0 && m_strokeWidth > 0.0 && std::isfinite(m_strokeWidth)) {
        const DashPattern fitted = fitDashPattern(screenLength(), m_dashLength, m_gapLength);
        // A single dash is the whole line, and a pattern without gaps is no pattern: both are solid.
        if (fitted.dashCount > 1 && fitted.gap > 0.0)
            pattern = {fitted.dash / m_strokeWidth, fitted.gap / m_strokeWidth};
    }
    // dashPatternChanged fires only when the pattern really changes.
    if (pattern == m_dashPattern)
        return;
    m_dashPattern = pattern;
    emit dashPatternChanged();
}

double MapPolyline::screenLength() const
{
    double length = 0.0;
    // Adds up the segment lengths; fewer than two points give 0.
    for (qsizetype i = 1; i < m_points.size(); ++i)
        length += std::hypot(m_points[i].x() - m_points[i - 1].x(), m_points[i].y() - m_points[i - 1].y());
    return length;
}

void MapPolyline::relayout()
{
    if (!map())
        return;
    // The item sits on the map's origin with the map's size, so its own coordinates match the
    // map's and the points need no converting.
    const QPointF origin = fromMapToParent(QPointF(0, 0));
    setPosition(origin);
    setSize(map()->size());

    QList<QPointF> points;
    for (const QVariant &entry : std::as_const(m_path)) {
        const QVariantMap coordinate = entry.toMap();
        bool latitudeOk = false;
        bool longitudeOk = false;
        const double latitude = coordinate.value(QStringLiteral("latitude")).toDouble(&latitudeOk);
        const double longitude = coordinate.value(QStringLiteral("longitude")).toDouble(&longitudeOk);
        // Entries without finite numeric coordinates are dropped, and the line joins the valid
        // points on either side.
        if (!latitudeOk || !longitudeOk || !std::isfinite(latitude) || !std::isfinite(longitude))
            continue;
        points.append(map()->fromCoordinate(latitude, longitude));
    }
    // Identical points skip the dash fit and pointsChanged, even though relayout runs on every
    // view change.
    if (points == m_points)
        return;
    m_points = points;
    updateDashPattern();
    emit pointsChanged();
}

} // namespace noonstride
