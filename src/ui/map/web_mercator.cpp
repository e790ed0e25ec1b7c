/*
 * Converts between degrees, the unit-square Web Mercator world, tile indices and screen pixels.
 * project and unproject map coordinates to and from world units. View places world points on
 * screen around its centre, at the scale worldPixels gives for its zoom. visibleTiles,
 * tileContaining and tileScreenRect turn those positions into tiles of one whole zoom level, and
 * fitCoordinates picks a centre and zoom that frame a set of points.
 */
#include "web_mercator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace noonstride::mercator {

QPointF project(GeoCoordinate coordinate)
{
    // Clamping keeps 1/cos and the log finite: at 90 degrees cos is 0 and y would run to infinity.
    const double latitude = std::clamp(coordinate.latitude, -maxLatitude, maxLatitude);
    const double phi = latitude * std::numbers::pi / 180.0;
    const double x = (coordinate.longitude + 180.0) / 360.0;
    // Latitude 0 gives y = 0.5; at maxLatitude the log equals pi and y reaches 0.
    const double y = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0;
    return {x, y};
}

GeoCoordinate unproject(QPointF world)
{
    // Only x is wrapped: 1.25 becomes 0.25, giving longitude -90. A y outside [0, 1] still gives a
    // latitude, beyond maxLatitude.
    const double wrappedX = world.x() - std::floor(world.x());
    const double latitude =
        std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * world.y()))) * 180.0 / std::numbers::pi;
    return {latitude, wrappedX * 360.0 - 180.0};
}

double worldPixels(double zoom)
{
    // Zoom 2 gives 1024 pixels; a fractional zoom scales smoothly, so 2.5 gives about 1448.
    return tileSize * std::exp2(zoom);
}

TileKey tileContaining(GeoCoordinate coordinate, int zoom)
{
    const QPointF world = project(coordinate);
    const int count = 1 << zoom;
    const int x = static_cast<int>(std::floor(world.x() * count));
    const int y = static_cast<int>(std::floor(world.y() * count));
    // Longitude 180 projects to x = 1 and the south edge to y = 1, both giving index `count`. The
    // column wraps to 0 and the row is clamped to the last one.
    return {zoom, wrapColumn(x, zoom), std::clamp(y, 0, count - 1)};
}

int wrapColumn(int x, int zoom)
{
    const int count = 1 << zoom;
    // The % operator keeps the sign of x: at zoom 2, x = -1 gives -1 % 4 = -1, and adding 4 gives
    // column 3.
    const int wrapped = x % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

QPointF View::toScreen(QPointF world) const
{
    // Offset from the centre, scaled to pixels, then moved so the origin is the viewport's
    // top-left. toWorld below undoes exactly these steps.
    const double scale = worldPixels(zoom);
    return {(world.x() - centre.x()) * scale + viewport.width() / 2.0,
            (world.y() - centre.y()) * scale + viewport.height() / 2.0};
}

QPointF View::toWorld(QPointF screen) const
{
    const double scale = worldPixels(zoom);
    return {centre.x() + (screen.x() - viewport.width() / 2.0) / scale,
            centre.y() + (screen.y() - viewport.height() / 2.0) / scale};
}

QRectF View::worldRect() const
{
    // The corners may leave [0, 1] in x when the world is shown repeated.
    return QRectF(toWorld({0.0, 0.0}), toWorld({viewport.width(), viewport.height()}));
}

TileRange visibleTiles(const View &view, int tileZoom)
{
    // Only the zoom is set, so lastX and lastY stay at -1 and isEmpty holds.
    if (view.viewport.isEmpty())
        return {tileZoom};
    const double count = std::exp2(tileZoom);
    const QRectF world = view.worldRect();
    // A tile whose edge only touches the viewport's edge is not visible.
    const auto first = [count](double edge) { return static_cast<int>(std::floor(edge * count)); };
    // At zoom 1 a right edge at exactly 0.5 gives ceil(1) - 1 = 0, so tile 1, which starts at 0.5,
    // is left out; an edge at 0.51 gives 1.
    const auto last = [count](double edge) { return static_cast<int>(std::ceil(edge * count)) - 1; };
    const int rows = 1 << tileZoom;
    // Columns stay unwrapped so each copy of the world is drawn in place; rows are clamped to the
    // world.
    return {tileZoom, first(world.left()), last(world.right()), std::max(first(world.top()), 0),
            std::min(last(world.bottom()), rows - 1)};
}

int tileZoomFor(double zoom, int minimumZoom, int maximumZoom)
{
    if (!std::isfinite(zoom))
        return minimumZoom;
    // lround rounds halves away from zero: 2.5 gives 3 and 2.49 gives 2. Values that are not
    // finite return early, before they reach lround.
    return static_cast<int>(std::clamp(std::lround(zoom), long(minimumZoom), long(maximumZoom)));
}

QRectF tileScreenRect(const View &view, int tileZoom, int x, int y)
{
    const double count = std::exp2(tileZoom);
    const QPointF topLeft = view.toScreen({x / count, y / count});
    const QPointF bottomRight = view.toScreen({(x + 1) / count, (y + 1) / count});
    // Each edge is rounded on its own and the size is taken from the rounded far edge. A tile's
    // right edge is then exactly its neighbour's left edge.
    const double left = std::round(topLeft.x());
    const double top = std::round(topLeft.y());
    return QRectF(left, top, std::round(bottomRight.x()) - left, std::round(bottomRight.y()) - top);
}

std::optional<CameraFit> fitCoordinates(std::span<const GeoCoordinate> coordinates, QSizeF viewport,
                                        double padding, double minimumZoom, double maximumZoom,
                                        double fallbackZoom)
{
    // Starting from infinities lets the first finite coordinate set all four bounds. When none is
    // finite, minX stays above maxX.
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const GeoCoordinate &coordinate : coordinates) {
        if (!std::isfinite(coordinate.latitude) || !std::isfinite(coordinate.longitude))
            continue;
        const QPointF world = project(coordinate);
        minX = std::min(minX, world.x());
        maxX = std::max(maxX, world.x());
        minY = std::min(minY, world.y());
        maxY = std::max(maxY, world.y());
    }
    if (minX > maxX)
        return std::nullopt;

    const QPointF centre((minX + maxX) / 2.0, (minY + maxY) / 2.0);
    // A 400 by 300 viewport with padding 20 leaves 360 by 260.
    const double roomX = viewport.width() - 2.0 * padding;
    const double roomY = viewport.height() - 2.0 * padding;
    if (roomX <= 0.0 || roomY <= 0.0)
        return CameraFit{centre, std::clamp(fallbackZoom, minimumZoom, maximumZoom)};
    // A span of zero (one point, or points in a line) puts no limit on that axis: the division gives
    // infinity and the other axis or the maximum zoom decides.
    const double scaleX = roomX / ((maxX - minX) * tileSize);
    const double scaleY = roomY / ((maxY - minY) * tileSize);
    // Points spanning 0.01 by 0.005 world units with room 360 by 260: scaleX = 360 / 2.56 = 140.6
    // and scaleY = 260 / 1.28 = 203.1, so the zoom is log2(140.6), about 7.14.
    const double zoom = std::log2(std::min(scaleX, scaleY));
    return CameraFit{centre, std::clamp(zoom, minimumZoom, maximumZoom)};
}

} // namespace noonstride::mercator
