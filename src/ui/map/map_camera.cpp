/*
 * Keeps the camera's centre as a normalised world point with a clamped zoom, and turns coordinates
 * into screen points and back through mercator::View. Every move goes through setView, which
 * normalises, clamps, ignores a view that has not changed and emits viewChanged. A fit asked for
 * before the viewport has a size is stored, and setViewport runs it once there is a size.
 */
#include "map_camera.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <vector>

namespace noonstride {

MapCamera::MapCamera(QObject *parent) : QObject(parent) {}

void MapCamera::moveTo(double latitude, double longitude, double zoom)
{
    // Non-finite coordinates are ignored, but a non-finite zoom only keeps the current zoom.
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return;
    // A direct move drops any fit still waiting for a size, so that fit cannot move the camera
    // later.
    m_pendingFit = nullptr;
    setView(mercator::project({latitude, longitude}), std::isfinite(zoom) ? zoom : m_zoom);
}

void MapCamera::fitCoordinates(const QVariantList &coordinates, double padding)
{
    std::vector<GeoCoordinate> points;
    points.reserve(coordinates.size());
    for (const QVariant &entry : coordinates) {
        const QVariantMap map = entry.toMap();
        bool latitudeOk = false;
        bool longitudeOk = false;
        const double latitude = map.value(QStringLiteral("latitude")).toDouble(&latitudeOk);
        const double longitude = map.value(QStringLiteral("longitude")).toDouble(&longitudeOk);
        // Entries without numeric latitude and longitude are skipped; they do not make the whole
        // fit fail.
        if (latitudeOk && longitudeOk)
            points.push_back({latitude, longitude});
    }
    fitCoordinates(points, padding);
}

void MapCamera::fitCoordinates(std::span<const GeoCoordinate> coordinates, double padding)
{
    if (m_viewport.isEmpty()) {
        // The points are copied into the closure because the span need not outlive this call.
        m_pendingFit = [this, points = std::vector(coordinates.begin(), coordinates.end()), padding] {
            fitCoordinates(points, padding);
        };
        return;
    }
    m_pendingFit = nullptr;
    const auto fit =
        mercator::fitCoordinates(coordinates, m_viewport, padding, m_minimumZoom, m_maximumZoom, m_zoom);
    // When mercator::fitCoordinates gives no fit, the camera stays where it is.
    if (fit)
        setView(fit->centre, fit->zoom);
}

QPointF MapCamera::fromCoordinate(GeoCoordinate coordinate) const
{
    QPointF world = mercator::project(coordinate);
    // Of the world's repeated copies, the one nearest the camera.
    world.rx() += std::round(m_centre.x() - world.x());
    // One world is 1 wide, so adding the rounded x difference picks the copy within half a world
    // of the centre. For example, with the centre at 0.1 and a point at 0.95, round(-0.85) is -1,
    // so x becomes -0.05, just left of the centre.
    return view().toScreen(world);
}

GeoCoordinate MapCamera::toCoordinate(QPointF screen) const
{
    return mercator::unproject(view().toWorld(screen));
}

void MapCamera::panBy(QPointF screenDelta)
{
    const double scale = mercator::worldPixels(m_zoom);
    // The centre moves opposite to the pointer by screenDelta divided by the world's pixel size at
    // this zoom, so the world follows the pointer.
    setView(m_centre - screenDelta / scale, m_zoom);
}

void MapCamera::zoomAround(QPointF screen, double zoom)
{
    const double clamped = std::clamp(zoom, m_minimumZoom, m_maximumZoom);
    const QPointF anchor = view().toWorld(screen);
    const QPointF offset = screen - QPointF(m_viewport.width() / 2.0, m_viewport.height() / 2.0);
    // The anchor is read at the old zoom. The centre is then placed so that the anchor keeps its
    // offset from the middle of the map at the new zoom.
    setView(anchor - offset / mercator::worldPixels(clamped), clamped);
}

void MapCamera::setViewport(QSizeF viewport)
{
    if (viewport == m_viewport)
        return;
    m_viewport = viewport;
    emit viewChanged();
    if (m_pendingFit && !m_viewport.isEmpty())
        std::exchange(m_pendingFit, nullptr)();
}

void MapCamera::setZoomRange(double minimumZoom, double maximumZoom)
{
    if (minimumZoom == m_minimumZoom && maximumZoom == m_maximumZoom)
        return;
    m_minimumZoom = minimumZoom;
    // A maximum below the minimum is raised to it, so std::clamp always gets an ordered range.
    m_maximumZoom = std::max(minimumZoom, maximumZoom);
    emit zoomRangeChanged();
    // The current view is applied again so that the zoom is clamped into the new range.
    setView(m_centre, m_zoom);
}

QPointF MapCamera::normalised(QPointF world)
{
    // x wraps to its fractional part (-0.25 becomes 0.75). y is clamped, because the world repeats
    // only sideways.
    return {world.x() - std::floor(world.x()), std::clamp(world.y(), 0.0, 1.0)};
}

void MapCamera::setView(QPointF centre, double zoom)
{
    const QPointF normalisedCentre = normalised(centre);
    const double clamped = std::clamp(zoom, m_minimumZoom, m_maximumZoom);
    if (!std::isfinite(normalisedCentre.x()) || !std::isfinite(normalisedCentre.y()))
        return;
    // m_positioned in this test makes the first setView emit even when it matches the default
    // centre and zoom.
    if (normalisedCentre == m_centre && clamped == m_zoom && m_positioned)
        return;
    m_centre = normalisedCentre;
    m_zoom = clamped;
    m_positioned = true;
    emit viewChanged();
}

} // namespace noonstride
