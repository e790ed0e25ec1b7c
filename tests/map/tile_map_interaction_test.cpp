#include "ui/map/map_camera.h"
#include "ui/map/map_marker_item.h"
#include "ui/map/map_polyline.h"
#include "ui/map/tile_map.h"

#include <QDir>
#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace noonstride {
namespace {

constexpr double tokyoLat = 35.681236;
constexpr double tokyoLng = 139.767125;

// A 600 x 400 map (no tiles) with a line, two markers that count their clicks and one marker nested in
// a layer item.
const char *sceneQml = R"(
import QtQuick
import Noonstride

Item {
    id: root
    width: 600
    height: 400
    property int clicks: 0
    property var clickedMarkers: []

    TileMap {
        id: map
        objectName: "map"
        anchors.fill: parent
        initialLatitude: 35.681236
        initialLongitude: 139.767125
        initialZoom: 15.5

        MapPolyline {
            objectName: "line"
            path: [{latitude: 35.681236, longitude: 139.767125}, {latitude: 35.6852, longitude: 139.7612}]
        }
        Repeater {
            model: [{lat: 35.681236, lng: 139.767125}, {lat: 35.6852, lng: 139.7612}]
            MapMarkerItem {
                objectName: "marker" + index
                latitude: modelData.lat
                longitude: modelData.lng
                width: 140
                height: 64
                MouseArea {
                    anchors.fill: parent
                    onClicked: { root.clicks++; root.clickedMarkers = root.clickedMarkers.concat([index]) }
                }
            }
        }
        Item {
            anchors.fill: parent
            anchors.margins: 10
            MapMarkerItem {
                objectName: "nested"
                latitude: 35.6790
                longitude: 139.7700
                width: 20
                height: 20
            }
        }
    }
}
)";

class TileMapInteractionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void SetUp() override
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(sceneQml, QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("Scene.qml"))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !component.isLoading(); }, 10000));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_NE(root, nullptr) << component.errorString().toStdString();
        window.resize(600, 400);
        root->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        map = find<TileMap>("map");
        ASSERT_NE(map, nullptr);
    }

    // Items made by a Repeater are not QObject children of the scene: walk the item tree.
    template<typename T> T *find(const QString &name, QQuickItem *from = nullptr) const
    {
        for (QQuickItem *child : (from ? from : root.get())->childItems()) {
            if (auto *match = qobject_cast<T *>(child); match && child->objectName() == name)
                return match;
            if (T *match = find<T>(name, child))
                return match;
        }
        return nullptr;
    }

    QPointF centreOf(const QQuickItem *item) const
    {
        return item->mapToItem(map, QPointF(item->width() / 2, item->height() / 2));
    }

    void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-6) const
    {
        EXPECT_NEAR(actual.x(), expected.x(), tolerance);
        EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    TileMap *map = nullptr;
};

TEST_F(TileMapInteractionTest, StartsAtTheInitialViewAndIgnoresLaterChanges)
{
    EXPECT_NEAR(map->camera()->latitude(), tokyoLat, 1e-9);
    EXPECT_NEAR(map->camera()->longitude(), tokyoLng, 1e-9);
    EXPECT_EQ(map->camera()->zoom(), 15.5);
    map->setInitialLatitude(10);
    map->setInitialZoom(3);
    EXPECT_NEAR(map->camera()->latitude(), tokyoLat, 1e-9);
    EXPECT_EQ(map->camera()->zoom(), 15.5);
}

TEST_F(TileMapInteractionTest, MarkersAndLinesFollowTheCamera)
{
    auto *first = find<MapMarkerItem>("marker0");
    auto *second = find<MapMarkerItem>("marker1");
    auto *nested = find<MapMarkerItem>("nested");
    auto *line = find<MapPolyline>("line");
    ASSERT_TRUE(first && second && nested && line);

    // The first marker sits on the camera's centre coordinate.
    expectNear(centreOf(first), {300, 200});
    for (int step = 0; step < 3; ++step) {
        expectNear(centreOf(first), map->fromCoordinate(tokyoLat, tokyoLng));
        expectNear(centreOf(second), map->fromCoordinate(35.6852, 139.7612));
        expectNear(centreOf(nested), map->fromCoordinate(35.6790, 139.7700));
        ASSERT_EQ(line->screenPoints().size(), 2);
        expectNear(line->screenPoints()[0], map->fromCoordinate(tokyoLat, tokyoLng));
        expectNear(line->screenPoints()[1], map->fromCoordinate(35.6852, 139.7612));
        EXPECT_EQ(line->size(), map->size());
        const QPointF delta = line->screenPoints()[1] - line->screenPoints()[0];
        EXPECT_NEAR(line->screenLength(), std::hypot(delta.x(), delta.y()), 1e-9);
        // Boxes keep their size: markers are never scaled or turned with the map.
        EXPECT_EQ(first->size(), QSizeF(140, 64));

        map->camera()->panBy({37, -12});
        map->camera()->zoomAround({100, 50}, 14.25 + step);
    }

    // A box that changes size stays centred.
    first->setSize({60, 30});
    expectNear(centreOf(first), map->fromCoordinate(tokyoLat, tokyoLng));
}

// A marker whose box leaves the map's area says so (its drawing is then hidden), and comes back with it;
// a box that still overlaps the edge counts as in view.
TEST_F(TileMapInteractionTest, MarkersKnowWhetherTheyAreOnTheMap)
{
    auto *first = find<MapMarkerItem>("marker0");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->inView());
    struct Case
    {
        QPointF pan;
        bool inView;
    };
    // The first marker's centre starts at (300, 200) with a box of 140 x 64.
    for (const Case &step : {Case{{-360, 0}, true}, // centre at x -60: the box reaches x 10
                             Case{{-20, 0}, false}, // box from x -150 to -10
                             Case{{400, 0}, true},  // back near the middle
                             Case{{0, 240}, false}, // centre at y 440: box from 408
                             Case{{0, -240}, true}}) {
        map->camera()->panBy(step.pan);
        EXPECT_EQ(first->inView(), step.inView) << centreOf(first).x() << ", " << centreOf(first).y();
    }
}

TEST_F(TileMapInteractionTest, DragPansAndATapReportsItsCoordinate)
{
    QSignalSpy taps(map, &TileMap::tapped);
    // Well away from the markers.
    const QPoint start(60, 330);
    const GeoCoordinate under = map->coordinateAt(start);
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(&window, start + QPoint(10 * i, -5 * i));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, start + QPoint(100, -50));
    expectNear(map->fromCoordinate(under), start + QPoint(100, -50), 1e-6);
    EXPECT_EQ(taps.count(), 0);

    const QPoint tapPoint(500, 350);
    const GeoCoordinate expected = map->coordinateAt(tapPoint);
    QTest::mouseClick(&window, Qt::LeftButton, {}, tapPoint);
    ASSERT_EQ(taps.count(), 1);
    EXPECT_NEAR(taps[0][0].toDouble(), expected.latitude, 1e-12);
    EXPECT_NEAR(taps[0][1].toDouble(), expected.longitude, 1e-12);
    EXPECT_EQ(root->property("clicks").toInt(), 0);
}

TEST_F(TileMapInteractionTest, MarkersTakeTheirTapsButNotDrags)
{
    QSignalSpy taps(map, &TileMap::tapped);
    auto *second = find<MapMarkerItem>("marker1");
    const QPoint onMarker = centreOf(second).toPoint();

    QTest::mouseClick(&window, Qt::LeftButton, {}, onMarker);
    EXPECT_EQ(root->property("clicks").toInt(), 1);
    EXPECT_EQ(taps.count(), 0);

    // A drag that starts on a marker moves the map and clicks nothing.
    const GeoCoordinate under = map->coordinateAt(onMarker);
    QTest::mousePress(&window, Qt::LeftButton, {}, onMarker);
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(&window, onMarker + QPoint(-8 * i, 6 * i));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, onMarker + QPoint(-64, 48));
    EXPECT_EQ(root->property("clicks").toInt(), 1);
    EXPECT_EQ(taps.count(), 0);
    expectNear(map->fromCoordinate(under), onMarker + QPoint(-64, 48), 1e-6);
}

TEST_F(TileMapInteractionTest, LaterMarkersCoverEarlierOnes)
{
    // Both markers on one coordinate: a tap there belongs to the later one.
    auto *first = find<MapMarkerItem>("marker0");
    auto *second = find<MapMarkerItem>("marker1");
    second->setLatitude(first->latitude());
    second->setLongitude(first->longitude());
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(first).toPoint());
    EXPECT_EQ(root->property("clickedMarkers").toList(), QVariantList{1});
}

TEST_F(TileMapInteractionTest, WheelZoomsAroundThePointer)
{
    const QPointF pointer(450, 120);
    const GeoCoordinate under = map->coordinateAt(pointer);
    const double zoom = map->camera()->zoom();
    QWheelEvent wheel(pointer, window.mapToGlobal(pointer), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(&window, &wheel);
    EXPECT_EQ(map->camera()->zoom(), zoom + 1.0);
    expectNear(map->fromCoordinate(under), pointer, 1e-6);

    QWheelEvent back(pointer, window.mapToGlobal(pointer), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(&window, &back);
    EXPECT_EQ(map->camera()->zoom(), zoom + 0.5);
    expectNear(map->fromCoordinate(under), pointer, 1e-6);
}

TEST_F(TileMapInteractionTest, DoubleClickZoomsInAroundThePointer)
{
    const QPoint pointer(480, 320);
    const GeoCoordinate under = map->coordinateAt(pointer);
    QSignalSpy taps(map, &TileMap::tapped);
    QTest::mouseDClick(&window, Qt::LeftButton, {}, pointer);
    // 15.5 rounds to 16: the next whole level is 17.
    ASSERT_TRUE(QTest::qWaitFor([this] { return map->camera()->zoom() == 17.0; }, 5000));
    expectNear(map->fromCoordinate(under), pointer, 1e-6);
    // The first click of the pair is a tap like any other; the second is not.
    EXPECT_LE(taps.count(), 1);
}

TEST_F(TileMapInteractionTest, PinchZoomsAroundTheFingers)
{
    // Registered with the window system for the rest of the run.
    static QPointingDevice *touchscreen = QTest::createTouchDevice();
    const double zoom = map->camera()->zoom();
    const QPoint centre(420, 150);
    const GeoCoordinate under = map->coordinateAt(centre);
    QTest::touchEvent(&window, touchscreen).press(0, centre - QPoint(50, 0)).press(1, centre + QPoint(50, 0));
    QTest::touchEvent(&window, touchscreen).move(0, centre - QPoint(100, 0)).move(1, centre + QPoint(100, 0));
    QTest::touchEvent(&window, touchscreen)
        .release(0, centre - QPoint(100, 0))
        .release(1, centre + QPoint(100, 0));
    // The fingers spread to twice their distance: one zoom level in, the point between them stays.
    EXPECT_NEAR(map->camera()->zoom(), zoom + 1.0, 1e-9);
    expectNear(map->fromCoordinate(under), centre, 1e-6);
}

TEST_F(TileMapInteractionTest, AHandedInCameraDrivesTheMap)
{
    MapCamera camera;
    map->setCamera(&camera);
    EXPECT_EQ(camera.viewport(), QSizeF(600, 400));
    camera.moveTo(35.6852, 139.7612, 16);
    auto *second = find<MapMarkerItem>("marker1");
    expectNear(centreOf(second), {300, 200});

    camera.fitCoordinates(QVariantList{QVariantMap{{"latitude", tokyoLat}, {"longitude", tokyoLng}},
                                       QVariantMap{{"latitude", 35.6852}, {"longitude", 139.7612}}},
                          56);
    auto *first = find<MapMarkerItem>("marker0");
    for (const QPointF point : {centreOf(first), centreOf(second)}) {
        EXPECT_GE(point.x(), 56 - 1e-6);
        EXPECT_LE(point.x(), 600 - 56 + 1e-6);
        EXPECT_GE(point.y(), 56 - 1e-6);
        EXPECT_LE(point.y(), 400 - 56 + 1e-6);
    }
    // Gestures move the handed-in camera.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(20, 380));
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(&window, QPoint(20 + 10 * i, 380));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(70, 380));
    const double longitudeAfterDrag = camera.longitude();
    EXPECT_NE(longitudeAfterDrag, 0.0);

    // Without it the map has a camera of its own again.
    map->setCamera(nullptr);
    EXPECT_NE(map->camera(), &camera);
    EXPECT_EQ(camera.longitude(), longitudeAfterDrag);
}

} // namespace
} // namespace noonstride
