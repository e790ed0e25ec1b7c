#pragma once

#include <QHashFunctions>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <span>

namespace noonstride {

// A WGS 84 position in decimal degrees.
struct GeoCoordinate
{
    double latitude = 0.0;
    double longitude = 0.0;

    bool operator==(const GeoCoordinate &) const = default;
};

// One raster tile of the Web Mercator pyramid: 2^zoom columns (x) and rows (y), row 0 at the north.
struct TileKey
{
    int zoom = 0;
    int x = 0;
    int y = 0;

    bool operator==(const TileKey &) const = default;
};

inline size_t qHash(const TileKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.zoom, key.x, key.y);
}

// Web Mercator (EPSG:3857) in "world" units: the whole map is the unit square, x growing east from
// longitude -180 and y growing south from latitude +85.0511. A zoom level z draws the world
// 256 * 2^z pixels wide.
namespace mercator {

inline constexpr double tileSize = 256.0;
// Where the projection turns the world into a square.
inline constexpr double maxLatitude = 85.05112877980659;

QPointF project(GeoCoordinate coordinate);
// Any x is accepted (the world repeats east and west); the longitude is brought into [-180, 180).
GeoCoordinate unproject(QPointF world);

// Width of the whole world in pixels at a (fractional) zoom.
double worldPixels(double zoom);

TileKey tileContaining(GeoCoordinate coordinate, int zoom);
// The column brought into [0, 2^zoom): the world repeats east and west.
int wrapColumn(int x, int zoom);

// What a camera shows: the world point at the middle of the viewport, the zoom and the viewport size in
// logical pixels. Screen points have their origin at the viewport's top-left corner.
struct View
{
    QPointF centre{0.5, 0.5};
    double zoom = 0.0;
    QSizeF viewport;

    QPointF toScreen(QPointF world) const;
    QPointF toWorld(QPointF screen) const;
    // The world rectangle the viewport covers.
    QRectF worldRect() const;
};

// The tiles of one zoom level that cover a view, columns not yet wrapped (they may run past the world's
// edges) and rows limited to the world. Empty when the viewport is empty.
struct TileRange
{
    int zoom = 0;
    int firstX = 0;
    int lastX = -1;
    int firstY = 0;
    int lastY = -1;

    bool isEmpty() const { return lastX < firstX || lastY < firstY; }
    int count() const { return isEmpty() ? 0 : (lastX - firstX + 1) * (lastY - firstY + 1); }
};
TileRange visibleTiles(const View &view, int tileZoom);

// The tile level drawn at a fractional camera zoom: the nearest whole level inside the source's range.
int tileZoomFor(double zoom, int minimumZoom, int maximumZoom);

// Where a tile (column possibly unwrapped) lands on screen, its edges rounded to whole pixels so that
// neighbouring tiles meet without seams.
QRectF tileScreenRect(const View &view, int tileZoom, int x, int y);

struct CameraFit
{
    QPointF centre;
    double zoom = 0.0;
};

// The camera that shows all coordinates with at least `padding` logical pixels to every edge of the
// viewport: centred on their bounds in projected space, zoom = log2(min((W-2p)/(dx*256), (H-2p)/(dy*256))),
// kept inside [minimumZoom, maximumZoom]. Coordinates that are not finite are left out; none left gives
// nullopt. When the padding leaves no room, the zoom is `fallbackZoom`.
std::optional<CameraFit> fitCoordinates(std::span<const GeoCoordinate> coordinates, QSizeF viewport,
                                        double padding, double minimumZoom, double maximumZoom,
                                        double fallbackZoom);

} // namespace mercator
} // namespace noonstride
