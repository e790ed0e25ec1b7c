/*
 * Exercises MapCamera, which maps coordinates to screen pixels and back from a viewport size, a
 * centre coordinate and a zoom. Each test builds a camera, gives it a viewport, positions it with
 * moveTo or fitCoordinates, and then checks the result through fromCoordinate and toCoordinate.
 * The tests fix the call order the camera accepts: a fit asked for before any viewport waits until
 * setViewport, and a later moveTo replaces it. Zoom clamping, pointer-anchored zoom, panning and
 * longitude wrapping at the antimeridian are all checked through the same projection.
 */
#include "ui/map/map_camera.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <vector>

namespace noonstride {
namespace {

// Checks each axis on its own, so a failure shows which one drifted. The default tolerance is a
// millionth of a pixel.
void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

TEST(MapCameraTest, MoveToPlacesTheCoordinateInTheMiddle)
{
    MapCamera camera;
    camera.setViewport({800, 600});
    EXPECT_FALSE(camera.isPositioned());
    // The spy counts viewChanged emissions, and a single moveTo must emit exactly one.
    QSignalSpy changed(&camera, &MapCamera::viewChanged);
    camera.moveTo(35.681236, 139.767125, 15.5);
    EXPECT_TRUE(camera.isPositioned());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_NEAR(camera.latitude(), 35.681236, 1e-9);
    EXPECT_NEAR(camera.longitude(), 139.767125, 1e-9);
    EXPECT_EQ(camera.zoom(), 15.5);
    // The coordinate moved to lands in the middle of the viewport: an 800x600 viewport gives (400,
    // 300).
    expectNear(camera.fromCoordinate({35.681236, 139.767125}), {400, 300});

    // Not a coordinate: the camera stays.
    camera.moveTo(std::nan(""), 10, 3);
    EXPECT_EQ(camera.zoom(), 15.5);
}

TEST(MapCameraTest, ScreenAndCoordinateRoundTrip)
{
    MapCamera camera;
    camera.setViewport({640, 480});
    camera.moveTo(35.0, 139.0, 12.25);
    // Two corners and an inner point. Converting to a coordinate and back must return each point
    // within 1e-6 px.
    for (const QPointF point : {QPointF(0, 0), QPointF(17.5, 400), QPointF(639, 479)}) {
        expectNear(camera.fromCoordinate(camera.toCoordinate(point)), point);
    }
}

TEST(MapCameraTest, PanMovesTheWorldWithThePointer)
{
    MapCamera camera;
    camera.setViewport({800, 600});
    camera.moveTo(35.0, 139.0, 10);
    const GeoCoordinate under = camera.toCoordinate({100, 100});
    camera.panBy({50, -30});
    // The coordinate that sat under (100, 100) now sits at (100 + 50, 100 - 30), so the world
    // moves with the pointer.
    expectNear(camera.fromCoordinate(under), {150, 70});
}

TEST(MapCameraTest, ZoomAroundKeepsThePointUnderThePointer)
{
    MapCamera camera;
    camera.setViewport({800, 600});
    camera.moveTo(35.0, 139.0, 10);
    const QPointF pointer(620, 130);
    const GeoCoordinate under = camera.toCoordinate(pointer);
    // Every zoom is anchored at the same pointer. The coordinate recorded before the first zoom
    // must stay under it, whether zooming in, by a fractional step or out.
    for (const double zoom : {11.0, 13.7, 9.2, 0.0}) {
        camera.zoomAround(pointer, zoom);
        EXPECT_EQ(camera.zoom(), zoom);
        // At zoom 0 the whole world is smaller than the view: the point stays, the latitude is kept inside.
        if (zoom > 2)
            expectNear(camera.fromCoordinate(under), pointer, 1e-5);
    }
}

TEST(MapCameraTest, ZoomStaysInTheSourceRange)
{
    MapCamera camera;
    camera.setViewport({800, 600});
    camera.setZoomRange(0, 19);
    // With the range 0 to 19, asking for 25 gives 19, asking for -3 gives 0, and narrowing the
    // range to 17 pulls a current 18 down to 17.
    camera.moveTo(35.0, 139.0, 25);
    EXPECT_EQ(camera.zoom(), 19.0);
    camera.zoomAround({400, 300}, -3);
    EXPECT_EQ(camera.zoom(), 0.0);
    camera.moveTo(35.0, 139.0, 18);
    camera.setZoomRange(0, 17);
    EXPECT_EQ(camera.zoom(), 17.0);
}

TEST(MapCameraTest, FitWithPaddingAndBeforeTheMapHasASize)
{
    MapCamera camera;
    const std::vector<GeoCoordinate> points = {{35.681236, 139.767125}, {35.6852, 139.7612}};
    // No size yet: the fit waits for one.
    camera.fitCoordinates(points, 56);
    EXPECT_FALSE(camera.isPositioned());
    camera.setViewport({800, 600});
    ASSERT_TRUE(camera.isPositioned());
    // With 56 px of padding, every fitted point must fall inside [56, 744] x [56, 544], with 1e-6
    // of slack.
    for (const GeoCoordinate &point : points) {
        const QPointF screen = camera.fromCoordinate(point);
        EXPECT_GE(screen.x(), 56 - 1e-6);
        EXPECT_LE(screen.x(), 800 - 56 + 1e-6);
        EXPECT_GE(screen.y(), 56 - 1e-6);
        EXPECT_LE(screen.y(), 600 - 56 + 1e-6);
    }

    // A move after a waiting fit wins over it.
    MapCamera other;
    other.fitCoordinates(points, 56);
    // This moveTo comes while the fit is still waiting for a size.
    other.moveTo(10, 20, 5);
    other.setViewport({800, 600});
    EXPECT_NEAR(other.latitude(), 10, 1e-9);
    EXPECT_EQ(other.zoom(), 5.0);
}

TEST(MapCameraTest, FitFromQmlValues)
{
    MapCamera camera;
    camera.setViewport({800, 600});
    // The map with no latitude or longitude is skipped, so only the two equator points shape the
    // fit.
    camera.fitCoordinates(QVariantList{QVariantMap{{"latitude", 0.0}, {"longitude", -45.0}},
                                       QVariantMap{{"latitude", 0.0}, {"longitude", 45.0}},
                                       QVariantMap{{"name", "no coordinate"}}},
                          0);
    EXPECT_NEAR(camera.latitude(), 0.0, 1e-9);
    EXPECT_NEAR(camera.longitude(), 0.0, 1e-9);
    EXPECT_NEAR(camera.zoom(), std::log2(800.0 / 64.0), 1e-9);
}

TEST(MapCameraTest, TheWorldRepeatsAcrossTheAntimeridian)
{
    MapCamera camera;
    camera.setViewport({800, 600});
    camera.moveTo(0, 179.9, 8);
    // A point just east of the antimeridian is drawn east of the camera, not a world away.
    const QPointF east = camera.fromCoordinate({0, -179.9});
    // 0.2 degrees east at zoom 8 is 0.2 * 65536 / 360, about 36 px right of the centre at x = 400.
    EXPECT_GT(east.x(), 400);
    EXPECT_LT(east.x(), 800);
    // Panning across it keeps the longitude in range.
    camera.panBy({-300, 0});
    // Panning 300 px left moves the view east by 300 * 360 / 65536, about 1.648 degrees. 179.9 +
    // 1.648 = 181.548, which wraps to about -178.452.
    EXPECT_NEAR(camera.longitude(), 179.9 + 300.0 * 360.0 / 65536.0 - 360.0, 1e-9);
}

} // namespace
} // namespace noonstride
