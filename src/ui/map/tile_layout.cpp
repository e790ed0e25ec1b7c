#include "tile_layout.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>

namespace noonstride {
namespace {

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// The part of a loaded ancestor `levels` above `key` that covers it, scaled up.
QRectF partOfAncestor(TileKey key, int levels, QSize ancestorSize)
{
    // The low `levels` bits of the key's column and row place it inside the ancestor. For example,
    // x = 13 with levels 2 gives mask 3 and 13 & 3 = 1, so on a 256-pixel ancestor the part is 64
    // wide, starting at 64.
    const int mask = (1 << levels) - 1;
    const double partWidth = ancestorSize.width() / std::exp2(levels);
    const double partHeight = ancestorSize.height() / std::exp2(levels);
    return QRectF((key.x & mask) * partWidth, (key.y & mask) * partHeight, partWidth, partHeight);
}

QRectF wholeImage(const QImage &image)
{
    return QRectF(QPointF(0, 0), QSizeF(image.size()));
}

} // namespace

TileLayout layoutTiles(const mercator::View &view, int minimumZoom, int maximumZoom, const LoadedTile &loaded)
{
    TileLayout layout;
    const int zoom = mercator::tileZoomFor(view.zoom, minimumZoom, maximumZoom);
    layout.tileZoom = zoom;
    const mercator::TileRange range = mercator::visibleTiles(view, zoom);

    QList<TilePiece> standIns;
    QList<TilePiece> childStandIns;
    QList<TilePiece> tiles;
    struct Wanted
    {
        TileKey key;
        double distance;
    };
    std::vector<Wanted> wanted;
    QSet<TileKey> seen;
    const QPointF middle(view.viewport.width() / 2.0, view.viewport.height() / 2.0);

    for (int y = range.firstY; y <= range.lastY; ++y) {
        for (int x = range.firstX; x <= range.lastX; ++x) {
            // The key's column is wrapped, but `target` uses the unwrapped x. Where the world
            // repeats across the viewport, one tile is therefore drawn in several places.
            const TileKey key{zoom, mercator::wrapColumn(x, zoom), y};
            const QRectF target = mercator::tileScreenRect(view, zoom, x, y);
            if (!seen.contains(key)) {
                seen.insert(key);
                // `seen` keeps a key requested once, and its distance is taken from the first
                // screen copy met.
                wanted.push_back({key, distance(target.center(), middle)});
            }
            const QImage image = loaded(key);
            if (!image.isNull()) {
                tiles.append({key, image, wholeImage(image), target});
                continue;
            }
            // While the tile loads, the nearest loaded ancestor stands in, scaled up...
            for (int levels = 1; levels <= maximumStandInLevels && zoom - levels >= minimumZoom; ++levels) {
                // Shifting right by `levels` gives the ancestor's column and row: x = 13 two
                // levels up is 3.
                const TileKey ancestorKey{zoom - levels, key.x >> levels, key.y >> levels};
                const QImage ancestor = loaded(ancestorKey);
                if (ancestor.isNull())
                    continue;
                standIns.append(
                    {ancestorKey, ancestor, partOfAncestor(key, levels, ancestor.size()), target});
                // Only the nearest loaded ancestor is used.
                break;
            }
            // ...and the children already loaded (after zooming out) cover it where they can.
            if (zoom + 1 > maximumZoom)
                continue;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // The child key is built from the wrapped column, while its screen rectangle
                    // comes from the unwrapped x, so it lands in this same cell.
                    const TileKey childKey{zoom + 1, 2 * key.x + dx, 2 * key.y + dy};
                    const QImage child = loaded(childKey);
                    if (child.isNull())
                        continue;
                    childStandIns.append({childKey, child, wholeImage(child),
                                          mercator::tileScreenRect(view, zoom + 1, 2 * x + dx, 2 * y + dy)});
                }
            }
        }
    }
    layout.pieces = standIns + childStandIns + tiles;

    // A stable sort leaves equally distant tiles in row-major order, so the order is the same from
    // one frame to the next.
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const Wanted &a, const Wanted &b) { return a.distance < b.distance; });
    layout.visible.reserve(qsizetype(wanted.size()));
    for (const Wanted &entry : wanted)
        layout.visible.append(entry.key);
    return layout;
}

} // namespace noonstride
