#pragma once

// What a view of the map draws: for every tile of the level shown, the tile itself once it is loaded;
// while it loads, its nearest loaded ancestor scaled up and its loaded children of the next level down.
// A pure function of the view and of which tiles are loaded, so the map item and its tests share it.
#include "web_mercator.h"

#include <QList>
#include <QRectF>
#include <QSize>
#include <functional>
#include <optional>

namespace noonstride {

// How far up the pyramid a missing tile looks for a loaded ancestor to scale up in its place.
inline constexpr int maximumStandInLevels = 8;

// One textured quad: the `source` part of a loaded tile's image drawn into `target` on screen.
struct TilePiece
{
    TileKey tile;
    QRectF source;
    QRectF target;

    bool operator==(const TilePiece &) const = default;
};

struct TileLayout
{
    // The zoom level whose tiles the view shows.
    int tileZoom = 0;
    // In drawing order: ancestors standing in, then children standing in, then the loaded tiles.
    QList<TilePiece> pieces;
    // The tiles in view (columns wrapped, each once), nearest the middle of the viewport first.
    QList<TileKey> visible;
    // Those of them not loaded yet, in the same order: what the fetcher should ask for.
    QList<TileKey> missing;
};

// The pixel size of a loaded tile's image, or none when the tile is not loaded.
using LoadedTileSize = std::function<std::optional<QSize>(TileKey)>;

// The layout of `view` over a source of tiles from `minimumZoom` to `maximumZoom`.
TileLayout layoutTiles(const mercator::View &view, int minimumZoom, int maximumZoom,
                       const LoadedTileSize &loaded);

} // namespace noonstride
