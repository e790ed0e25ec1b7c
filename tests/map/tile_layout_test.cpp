// The tile layout of a view: the tiles drawn, the stand-ins while tiles load, the drawing order, and the
// visible tiles nearest the middle first.

#include "ui/map/tile_layout.h"

#include <QHash>
#include <QSize>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace noonstride {

// Google Test finds this through the namespace of TileKey, so failed comparisons of keys, and of
// the visible-key lists, print as zoom/x/y.
void PrintTo(const TileKey &key, std::ostream *out)
{
    *out << key.zoom << "/" << key.x << "/" << key.y;
}

namespace {

// One piece a case expects: whose image, the rectangle read from that image in its own pixels, and
// where it lands in viewport pixels.
struct ExpectedPiece
{
    TileKey tile;
    QRectF source;
    QRectF target;
};

// A tile held in the fake cache, as a square image of side size; the 512 case shows that source
// rectangles scale with the image's pixels and not with the tile grid.
struct LoadedImage
{
    TileKey tile;
    int size = 256;
};

// Expected pieces are listed in drawing order, and visible tiles in the order they are wanted,
// because both are compared element by element.
struct Case
{
    const char *name;
    mercator::View view;
    // The source's zoom range, which bounds both the chosen tile level and which ancestors or
    // children may stand in.
    int minimumZoom;
    int maximumZoom;
    std::vector<LoadedImage> loaded;
    // The whole tile level the layout should pick for the view's zoom.
    int tileZoom;
    std::vector<ExpectedPiece> pieces;
    QList<TileKey> visible;
};

// The centre (0.5, 0.5) is the middle of a world that spans 0 to 1 in both directions, so tile x
// of level z begins at x / 2^z.
mercator::View centredView(double zoom, QSizeF viewport)
{
    return {QPointF(0.5, 0.5), zoom, viewport};
}

QRectF square(double x, double y, double side)
{
    return QRectF(x, y, side, side);
}

// Text for SCOPED_TRACE naming the piece actually produced, so a mismatch says which piece went
// wrong.
std::string describe(const TilePiece &piece)
{
    const auto rect = [](const QRectF &r) {
        return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
               "x" + std::to_string(r.height()) + ")";
    };
    return std::to_string(piece.tile.zoom) + "/" + std::to_string(piece.tile.x) + "/" +
           std::to_string(piece.tile.y) + " " + rect(piece.source) + " -> " + rect(piece.target);
}

} // namespace

TEST(TileLayout, PiecesAndVisibleTilesOfAView)
{
    // Level 1 makes a world 2 x 256 = 512 px wide, so a 512 px viewport shows each tile whole,
    // with target origins of 0 or 256.
    const mercator::View world = centredView(1.0, QSizeF(512, 512)); // the four tiles of level 1, exactly
    const QList<TileKey> worldTiles = {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}};
    const std::vector<ExpectedPiece> worldPieces = {
        {{1, 0, 0}, square(0, 0, 256), square(0, 0, 256)},
        {{1, 1, 0}, square(0, 0, 256), square(256, 0, 256)},
        {{1, 0, 1}, square(0, 0, 256), square(0, 256, 256)},
        {{1, 1, 1}, square(0, 0, 256), square(256, 256, 256)},
    };
    // Level 3 around the middle of the world: tiles 3..4 in both directions, a quarter of each in view.
    const mercator::View deep = centredView(3.0, QSizeF(256, 256));
    // The world at level 3 is 2048 px with its middle at 1024; the view covers 896..1152, which
    // takes 128 px from each of tiles 3 (768..1024) and 4. With the 512 px ancestor 1/0/0, tile
    // 3/3/3 is its last quarter, giving source 384..512 and target -128..128.
    const QList<TileKey> deepTiles = {{3, 3, 3}, {3, 4, 3}, {3, 3, 4}, {3, 4, 4}};
    // Level 9 around the middle: tiles 255..256 in both directions.
    const mercator::View deeper = centredView(9.0, QSizeF(256, 256));
    // The world at level 9 is 131072 px with its middle at 65536, so half of each of tiles 255 and
    // 256 shows. Ancestor 1/0/0 spans 2^8 = 256 level-9 columns, and 9/255/255 is its last one, so
    // the source is the single pixel at (255, 255).
    const QList<TileKey> deeperTiles = {{9, 255, 255}, {9, 256, 255}, {9, 255, 256}, {9, 256, 256}};

    // Each case lists, in order: name, view, minimum and maximum source zoom, loaded images,
    // expected tile level, expected pieces and expected visible tiles.
    const std::vector<Case> cases = {
        {"nothing loaded: no pieces, every tile wanted", world, 0, 3, {}, 1, {}, worldTiles},
        {"every tile loaded draws whole",
         world,
         0,
         3,
         {{{1, 0, 0}}, {{1, 1, 0}}, {{1, 0, 1}}, {{1, 1, 1}}},
         1,
         worldPieces,
         worldTiles},
        {"the root stands in, a quarter for each tile",
         world,
         0,
         3,
         {{{0, 0, 0}}},
         1,
         {
             {{0, 0, 0}, square(0, 0, 128), square(0, 0, 256)},
             {{0, 0, 0}, square(128, 0, 128), square(256, 0, 256)},
             {{0, 0, 0}, square(0, 128, 128), square(0, 256, 256)},
             {{0, 0, 0}, square(128, 128, 128), square(256, 256, 256)},
         },
         worldTiles},
        {"drawing order: ancestors, then children, then tiles",
         world,
         0,
         3,
         {{{0, 0, 0}}, {{2, 0, 0}}, {{2, 1, 1}}, {{1, 1, 1}}},
         1,
         {
             {{0, 0, 0}, square(0, 0, 128), square(0, 0, 256)},
             {{0, 0, 0}, square(128, 0, 128), square(256, 0, 256)},
             {{0, 0, 0}, square(0, 128, 128), square(0, 256, 256)},
             {{2, 0, 0}, square(0, 0, 256), square(0, 0, 128)},
             {{2, 1, 1}, square(0, 0, 256), square(128, 128, 128)},
             {{1, 1, 1}, square(0, 0, 256), square(256, 256, 256)},
         },
         worldTiles},
        {"no children beyond the source's maximum zoom", world, 0, 1, {{{2, 0, 0}}}, 1, {}, worldTiles},
        {"no ancestors below the source's minimum zoom", world, 1, 3, {{{0, 0, 0}}}, 1, {}, worldTiles},
        {"the nearest loaded ancestor stands in, in proportion to its image",
         deep,
         0,
         3,
         {{{0, 0, 0}}, {{1, 0, 0}, 512}},
         3,
         {
             {{1, 0, 0}, square(384, 384, 128), square(-128, -128, 256)},
             {{0, 0, 0}, square(128, 96, 32), square(128, -128, 256)},
             {{0, 0, 0}, square(96, 128, 32), square(-128, 128, 256)},
             {{0, 0, 0}, square(128, 128, 32), square(128, 128, 256)},
         },
         deepTiles},
        {"an ancestor nine levels up does not stand in", deeper, 0, 9, {{{0, 0, 0}}}, 9, {}, deeperTiles},
        {"an ancestor eight levels up does",
         deeper,
         0,
         9,
         {{{0, 0, 0}}, {{1, 0, 0}}},
         9,
         {{{1, 0, 0}, square(255, 255, 1), square(-128, -128, 256)}},
         deeperTiles},
        {"the camera's zoom rounds to a tile level",
         centredView(1.4, QSizeF(512, 512)),
         0,
         3,
         {},
         1,
         {},
         worldTiles},
        {"the tile level stays inside the source's range",
         centredView(5.0, QSizeF(512, 512)),
         0,
         3,
         {},
         3,
         {},
         deepTiles},
        {"columns wrap: a tile drawn twice is wanted once, nearest the middle first",
         centredView(1.0, QSizeF(1024, 512)),
         0,
         3,
         {{{1, 0, 0}}, {{1, 1, 0}}, {{1, 0, 1}}, {{1, 1, 1}}},
         1,
         {
             {{1, 1, 0}, square(0, 0, 256), square(0, 0, 256)},
             {{1, 0, 0}, square(0, 0, 256), square(256, 0, 256)},
             {{1, 1, 0}, square(0, 0, 256), square(512, 0, 256)},
             {{1, 0, 0}, square(0, 0, 256), square(768, 0, 256)},
             {{1, 1, 1}, square(0, 0, 256), square(0, 256, 256)},
             {{1, 0, 1}, square(0, 0, 256), square(256, 256, 256)},
             {{1, 1, 1}, square(0, 0, 256), square(512, 256, 256)},
             {{1, 0, 1}, square(0, 0, 256), square(768, 256, 256)},
         },
         {{1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}}},
        {"visible tiles nearest the middle first, ties in row order",
         centredView(2.0, QSizeF(768, 256)),
         0,
         3,
         {},
         2,
         {},
         {{2, 1, 1}, {2, 2, 1}, {2, 1, 2}, {2, 2, 2}, {2, 0, 1}, {2, 3, 1}, {2, 0, 2}, {2, 3, 2}}},
        {"an empty viewport shows nothing", centredView(1.0, QSizeF()), 0, 3, {{{1, 0, 0}}}, 1, {}, {}},
    };

    // Each case builds its own image store, so no image leaks from one case into the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QHash<TileKey, QImage> images;
        for (const LoadedImage &image : c.loaded) {
            QImage pixels(QSize(image.size, image.size), QImage::Format_ARGB32);
            // Every image is plain white, so pixels cannot show which tile a piece used; cacheKey
            // can, because it identifies the QImage itself.
            pixels.fill(Qt::white);
            images.insert(image.tile, pixels);
        }
        // QHash::value returns a null QImage for a key that was never inserted, which is how a
        // tile that is not loaded looks to layoutTiles.
        const TileLayout layout = layoutTiles(c.view, c.minimumZoom, c.maximumZoom,
                                              [&images](TileKey key) { return images.value(key); });

        EXPECT_EQ(layout.tileZoom, c.tileZoom);
        EXPECT_EQ(layout.visible, c.visible);
        // This is an assertion and not an expectation because the loop below indexes c.pieces by
        // the count of produced pieces.
        ASSERT_EQ(layout.pieces.size(), qsizetype(c.pieces.size()));
        for (qsizetype i = 0; i < layout.pieces.size(); ++i) {
            const TilePiece &piece = layout.pieces[i];
            const ExpectedPiece &expected = c.pieces[std::size_t(i)];
            SCOPED_TRACE(describe(piece));
            EXPECT_EQ(piece.tile, expected.tile);
            EXPECT_EQ(piece.source, expected.source);
            EXPECT_EQ(piece.target, expected.target);
            // The piece carries the very image of the tile it names.
            EXPECT_EQ(piece.image.cacheKey(), images.value(piece.tile).cacheKey());
        }
    }
}

} // namespace noonstride
