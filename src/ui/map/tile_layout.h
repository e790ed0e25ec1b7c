#pragma once

// What a view of the map draws: for every tile of the level shown, the tile itself once it is loaded;
// while it loads, its nearest loaded ancestor scaled up and its loaded children of the next level down.
// A function of the view and of the tiles in memory only, so that the map item and its tests share it.
#include "web_mercator.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <functional>

namespace noonstride {

// How far up the pyramid a missing tile looks for a loaded ancestor to scale up in its place.
inline constexpr int maximumStandInLevels = 8;

// One textured quad: the `source` part of a loaded tile's image drawn into `target` on screen.
struct TilePiece
{
    TileKey tile;
    QImage image;
    QRectF source;
    QRectF target;
};

struct TileLayout
{
    // The zoom level whose tiles the view shows.
    int tileZoom = 0;
    // In drawing order: ancestors standing in, then children standing in, then the loaded tiles.
    QList<TilePiece> pieces;
    // The tiles in view (columns wrapped, each once), nearest the middle of the viewport first.
    QList<TileKey> visible;
};

// The decoded image of a tile in memory, or a null image when it is not loaded.
using LoadedTile = std::function<QImage(TileKey)>;

// The layout of `view` over a source of tiles from `minimumZoom` to `maximumZoom`.
TileLayout layoutTiles(const mercator::View &view, int minimumZoom, int maximumZoom,
                       const LoadedTile &loaded);

} // namespace noonstride
