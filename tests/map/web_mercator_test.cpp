#include "ui/map/web_mercator.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace noonstride::mercator {
namespace {

struct KnownTile
{
    GeoCoordinate coordinate;
    int zoom;
    TileKey expected;
};

TEST(WebMercatorTest, TileContainingKnownCoordinates)
{
    const std::vector<KnownTile> cases = {
        {{35.681236, 139.767125}, 16, {16, 58211, 25806}}, // Tokyo Station
        {{51.5074, -0.1278}, 10, {10, 511, 340}},          // London
        {{41.85, -87.65}, 12, {12, 1050, 1522}},           // Chicago
        {{-33.8568, 151.2153}, 15, {15, 30147, 19662}},    // Sydney Opera House
        {{0.0, 0.0}, 0, {0, 0, 0}},
        // The equator and the prime meridian belong to the tile south-east of them.
        {{0.0, 0.0}, 1, {1, 1, 1}},
        {{1e-9, -1e-9}, 1, {1, 0, 0}},
        // Beyond the projection's edge the latitude is clamped into the first and last rows.
        {{89.9, 10.0}, 3, {3, 4, 0}},
        {{-89.9, 10.0}, 3, {3, 4, 7}},
        // Longitude 180 is longitude -180: the first column again.
        {{10.0, 180.0}, 2, {2, 0, 1}},
        {{10.0, -180.0}, 2, {2, 0, 1}},
    };
    for (const KnownTile &tile : cases) {
        const TileKey key = tileContaining(tile.coordinate, tile.zoom);
        EXPECT_EQ(key, tile.expected) << tile.coordinate.latitude << ", " << tile.coordinate.longitude << " z"
                                      << tile.zoom << " gave " << key.zoom << "/" << key.x << "/" << key.y;
    }
}

TEST(WebMercatorTest, ProjectionRoundTrips)
{
    const std::vector<GeoCoordinate> coordinates = {
        {0.0, 0.0},       {35.681236, 139.767125}, {-33.8568, 151.2153}, {85.0, -179.999},
        {-85.0, 179.999}, {51.5074, -0.1278},      {-0.5, -120.25},
    };
    for (const GeoCoordinate &coordinate : coordinates) {
        const GeoCoordinate back = unproject(project(coordinate));
        EXPECT_NEAR(back.latitude, coordinate.latitude, 1e-9) << coordinate.latitude;
        EXPECT_NEAR(back.longitude, coordinate.longitude, 1e-9) << coordinate.longitude;
    }
}

TEST(WebMercatorTest, ProjectionCorners)
{
    EXPECT_EQ(project({0.0, 0.0}), QPointF(0.5, 0.5));
    EXPECT_NEAR(project({maxLatitude, -180.0}).y(), 0.0, 1e-12);
    EXPECT_NEAR(project({-maxLatitude, 180.0}).y(), 1.0, 1e-12);
    EXPECT_EQ(project({90.0, 0.0}), project({maxLatitude, 0.0}));
    // The world repeats: a point one world east is the same longitude.
    EXPECT_NEAR(unproject({1.25, 0.5}).longitude, -90.0, 1e-12);
    EXPECT_NEAR(unproject({-0.25, 0.5}).longitude, 90.0, 1e-12);
}

TEST(WebMercatorTest, WrapColumn)
{
    EXPECT_EQ(wrapColumn(0, 2), 0);
    EXPECT_EQ(wrapColumn(4, 2), 0);
    EXPECT_EQ(wrapColumn(5, 2), 1);
    EXPECT_EQ(wrapColumn(-1, 2), 3);
    EXPECT_EQ(wrapColumn(-5, 2), 3);
    EXPECT_EQ(wrapColumn(7, 0), 0);
}

TEST(WebMercatorTest, VisibleTilesOfAView)
{
    struct Case
    {
        const char *name;
        View view;
        int tileZoom;
        TileRange expected;
    };
    // At zoom 3 the world is 2048 px: centred on (0, 0), a 600 x 400 view covers x 724..1324 and y 824..1224.
    const std::vector<Case> cases = {
        {"centre", {{0.5, 0.5}, 3.0, {600, 400}}, 3, {3, 2, 5, 3, 4}},
        // Edges exactly on tile boundaries: the tile beyond only touches the view and is not visible.
        {"aligned", {{0.5, 0.5}, 3.0, {512, 512}}, 3, {3, 3, 4, 3, 4}},
        // Fractional zoom 2.5 drawn with level 3 tiles: the world is 1448.15 px, the view 0.2072 wide.
        {"fractional", {{0.5, 0.5}, 2.5, {300, 300}}, 3, {3, 3, 4, 3, 4}},
        // A wide view at zoom 0 sees the world repeated east and west, but only one row.
        {"repeated", {{0.5, 0.5}, 0.0, {1000, 600}}, 0, {0, -2, 2, 0, 0}},
        {"empty", {{0.5, 0.5}, 3.0, {0, 400}}, 3, {3, 0, -1, 0, -1}},
    };
    for (const Case &c : cases) {
        const TileRange range = visibleTiles(c.view, c.tileZoom);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(range.isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(range.zoom, c.expected.zoom) << c.name;
        EXPECT_EQ(range.firstX, c.expected.firstX) << c.name;
        EXPECT_EQ(range.lastX, c.expected.lastX) << c.name;
        EXPECT_EQ(range.firstY, c.expected.firstY) << c.name;
        EXPECT_EQ(range.lastY, c.expected.lastY) << c.name;
    }
    EXPECT_EQ(visibleTiles({{0.5, 0.5}, 3.0, {600, 400}}, 3).count(), 8);
}

TEST(WebMercatorTest, TileZoomIsTheNearestLevelInRange)
{
    EXPECT_EQ(tileZoomFor(15.4, 0, 19), 15);
    EXPECT_EQ(tileZoomFor(15.5, 0, 19), 16);
    EXPECT_EQ(tileZoomFor(15.6, 0, 19), 16);
    EXPECT_EQ(tileZoomFor(21.0, 0, 19), 19);
    EXPECT_EQ(tileZoomFor(-1.0, 0, 19), 0);
    EXPECT_EQ(tileZoomFor(std::nan(""), 0, 19), 0);
}

TEST(WebMercatorTest, NeighbouringTilesMeetWithoutSeams)
{
    const View view{{0.4321, 0.3579}, 12.37, {801, 613}};
    const int z = tileZoomFor(view.zoom, 0, 19);
    const TileRange range = visibleTiles(view, z);
    ASSERT_FALSE(range.isEmpty());
    for (int y = range.firstY; y <= range.lastY; ++y) {
        for (int x = range.firstX; x <= range.lastX; ++x) {
            const QRectF tile = tileScreenRect(view, z, x, y);
            EXPECT_EQ(tile.right(), tileScreenRect(view, z, x + 1, y).left());
            EXPECT_EQ(tile.bottom(), tileScreenRect(view, z, x, y + 1).top());
            EXPECT_NEAR(tile.width(), tileSize * std::exp2(view.zoom - z), 1.0);
        }
    }
}

TEST(WebMercatorTest, ScreenAndWorldRoundTrip)
{
    const View view{{0.25, 0.75}, 7.3, {640, 480}};
    for (const QPointF screen : {QPointF(0, 0), QPointF(320, 240), QPointF(639.5, 12.25)}) {
        const QPointF back = view.toScreen(view.toWorld(screen));
        EXPECT_NEAR(back.x(), screen.x(), 1e-9);
        EXPECT_NEAR(back.y(), screen.y(), 1e-9);
    }
    EXPECT_EQ(view.toScreen(view.centre), QPointF(320, 240));
}

// Where the fitted camera puts each coordinate on screen.
std::vector<QPointF> screenPoints(const CameraFit &fit, QSizeF viewport,
                                  const std::vector<GeoCoordinate> &points)
{
    const View view{fit.centre, fit.zoom, viewport};
    std::vector<QPointF> result;
    for (const GeoCoordinate &point : points)
        result.push_back(view.toScreen(project(point)));
    return result;
}

TEST(WebMercatorTest, FitKeepsThePaddingAndFillsTheLimitingAxis)
{
    struct Case
    {
        const char *name;
        std::vector<GeoCoordinate> points;
        QSizeF viewport;
        double padding;
    };
    const std::vector<Case> cases = {
        {"east-west pair", {{35.681236, 139.767125}, {35.6812, 139.7745}}, {800, 600}, 56},
        {"north-south pair", {{35.67, 139.76}, {35.70, 139.7601}}, {800, 600}, 56},
        {"diagonal trio", {{35.66, 139.70}, {35.69, 139.76}, {35.65, 139.73}}, {400, 700}, 20},
        {"no padding", {{-33.9, 151.1}, {-33.8, 151.3}}, {512, 512}, 0},
    };
    for (const Case &c : cases) {
        const auto fit = fitCoordinates(c.points, c.viewport, c.padding, 0, 19, 5);
        ASSERT_TRUE(fit) << c.name;
        const auto screen = screenPoints(*fit, c.viewport, c.points);
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (const QPointF &point : screen) {
            minX = std::min(minX, point.x());
            maxX = std::max(maxX, point.x());
            minY = std::min(minY, point.y());
            maxY = std::max(maxY, point.y());
        }
        EXPECT_GE(minX, c.padding - 1e-6) << c.name;
        EXPECT_LE(maxX, c.viewport.width() - c.padding + 1e-6) << c.name;
        EXPECT_GE(minY, c.padding - 1e-6) << c.name;
        EXPECT_LE(maxY, c.viewport.height() - c.padding + 1e-6) << c.name;
        // The bounds sit in the middle, touching the padding on at least one axis.
        EXPECT_NEAR((minX + maxX) / 2, c.viewport.width() / 2, 1e-6) << c.name;
        EXPECT_NEAR((minY + maxY) / 2, c.viewport.height() / 2, 1e-6) << c.name;
        const bool fillsX = std::abs(minX - c.padding) < 1e-6;
        const bool fillsY = std::abs(minY - c.padding) < 1e-6;
        EXPECT_TRUE(fillsX || fillsY) << c.name << " " << minX << " " << minY;
    }
}

TEST(WebMercatorTest, FitZoomFollowsTheFormula)
{
    // Two points a quarter of the world apart on the equator: dx = 0.25, dy = 0.
    const std::vector<GeoCoordinate> points = {{0.0, -45.0}, {0.0, 45.0}};
    const auto fit = fitCoordinates(points, {1024 + 2 * 56, 300}, 56, 0, 19, 5);
    ASSERT_TRUE(fit);
    // (W - 2p) / (dx * 256) = 1024 / 64 = 16: zoom 4.
    EXPECT_NEAR(fit->zoom, 4.0, 1e-12);
    EXPECT_NEAR(fit->centre.x(), 0.5, 1e-12);
    EXPECT_NEAR(fit->centre.y(), 0.5, 1e-12);
}

TEST(WebMercatorTest, FitEdgeCases)
{
    const std::vector<GeoCoordinate> one = {{35.0, 139.0}};
    // A single point (or identical points) puts no limit on the zoom: the maximum.
    auto fit = fitCoordinates(one, {800, 600}, 56, 0, 19, 5);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->zoom, 19.0);
    EXPECT_EQ(fit->centre, project(one[0]));

    // Points farther apart than the whole view can show at the minimum zoom.
    const std::vector<GeoCoordinate> far = {{80.0, -170.0}, {-80.0, 170.0}};
    fit = fitCoordinates(far, {200, 200}, 10, 2, 19, 5);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->zoom, 2.0);

    // A padding that leaves no room keeps the fallback zoom and still centres.
    const std::vector<GeoCoordinate> pair = {{0.0, -1.0}, {0.0, 1.0}};
    fit = fitCoordinates(pair, {100, 100}, 50, 0, 19, 7.5);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->zoom, 7.5);
    EXPECT_NEAR(fit->centre.x(), 0.5, 1e-12);

    // Coordinates that are not finite are left out; none left means nothing to fit.
    const std::vector<GeoCoordinate> withNan = {{std::nan(""), 10.0}, {35.0, 139.0}};
    fit = fitCoordinates(withNan, {800, 600}, 56, 0, 19, 5);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->centre, project({35.0, 139.0}));
    const std::vector<GeoCoordinate> onlyNan = {{std::nan(""), 10.0}};
    EXPECT_FALSE(fitCoordinates(onlyNan, {800, 600}, 56, 0, 19, 5));
    EXPECT_FALSE(fitCoordinates({}, {800, 600}, 56, 0, 19, 5));
}

} // namespace
} // namespace noonstride::mercator
