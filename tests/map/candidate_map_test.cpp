/*
 * Tests the CandidateMap QML component by loading a small host scene from sceneQml into a
 * QQuickWindow. The test then finds the tile map, camera, markers and selection line by objectName
 * and checks their placement, sizes, colours, selection, taps, dash pattern and attribution. SetUp
 * points the fixture's TileSource at a port with no listener, so no tiles ever arrive. The last
 * test swaps in a local httplib server that paints synthetic city tiles, and it can save a
 * screenshot. show must run before any helper, because the helpers use map, camera and line, which
 * show sets.
 */
#include "temp_dir.h"
#include "ui/map/dash_pattern.h"
#include "ui/map/map_attribution.h"
#include "ui/map/map_camera.h"
#include "ui/map/map_marker_item.h"
#include "ui/map/map_polyline.h"
#include "ui/map/tile_map.h"
#include "ui/map/tile_source.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <ostream>
#include <thread>

namespace noonstride {
namespace {

using namespace std::chrono_literals;

// Places around Tokyo station, all within a 600 x 400 view at zoom 15.5 (about 2.7 m per pixel).
constexpr double baseLat = 35.6800;
// Matches the lat and lng in baseJson.
constexpr double baseLng = 139.7650;
const char *baseJson = "{lat: 35.68, lng: 139.765, name: 'Office'}";
// Places a, b and c, in this order; the tests index their lats and lngs arrays and the reported
// indices by this order.
const char *threePlaces = R"([
    {id: 'a', name: 'Ramen Ichiban', lat: 35.6815, lng: 139.7672},
    {id: 'b', name: 'Soba Niban', lat: 35.6785, lng: 139.7628},
    {id: 'c', name: 'Curry Sanban', lat: 35.6822, lng: 139.7618}])";

// The hosting tab in miniature: it owns the camera, hands in the places, the base and the selection, and
// records the index in `places` of every object the map reports (-1 for an object that is not one of them).
QString sceneQml(const QString &places, const QString &base, const QString &selectedId, int width, int height)
{
    // The first arg call fills %1 to %3 and the next two fill %4 and %5. The values are inserted
    // as QML expressions, so string ids need their own quotes, as in "'b'". onSelected assigns a
    // new array with concat, which changes the reported property; indexOf gives -1 for an object
    // not in places.
    return QStringLiteral(R"(
import QtQuick
import Noonstride

Item {
    id: root
    width: %4
    height: %5
    property TileSource tiles: null
    property var places: (%1)
    property var base: (%2)
    property var selectedId: (%3)
    property var reported: []

    MapCamera { id: camera; objectName: "hostCamera" }

    CandidateMap {
        objectName: "candidateMap"
        anchors.fill: parent
        mapController: camera
        tileSource: root.tiles
        baseLocation: root.base
        candidates: root.places
        selectedPlaceId: root.selectedId
        onSelected: (place) => root.reported = root.reported.concat([root.places.indexOf(place)])
    }
}
)")
        .arg(places, base, selectedId)
        .arg(width)
        .arg(height);
}

// Items made by a Repeater are not QObject children of the scene: walk the item tree.
template<typename T> T *findItem(QQuickItem *from, const QString &name)
{
    // Depth-first over childItems; the first item with both the type and the name wins.
    for (QQuickItem *child : from->childItems()) {
        if (auto *match = qobject_cast<T *>(child); match && child->objectName() == name)
            return match;
        if (T *match = findItem<T>(child, name))
            return match;
    }
    return nullptr;
}

class CandidateMapTest : public ::testing::Test
{
protected:
    // Runs once before any window is made, so the graphics API is chosen before the first scene is
    // created.
    static void SetUpTestSuite()
    {
        // Screenshots are taken with the platform's own renderer (run them under Xvfb), tests with the
        // software one, which every machine has.
        if (qEnvironmentVariableIsEmpty("NOONSTRIDE_MAP_SCREENSHOTS"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    // Tiles from a port nobody listens on: the map shows its background, nothing else changes.
    void SetUp() override
    {
        // No disk cache and no retries, so each failed tile request ends at once and leaves
        // nothing behind.
        TileSource::Options options;
        options.urlTemplate = QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png");
        options.diskCacheDirectory.clear();
        options.maximumRetries = 0;
        source = std::make_unique<TileSource>(&network, options);
    }

    void TearDown() override
    {
        // root is deleted while the window still exists, so its items leave a live scene.
        root.reset();
        window.reset();
    }

    void show(const QString &places, const QString &base = QStringLiteral("null"),
              const QString &selectedId = QStringLiteral("null"), QSize size = {600, 400})
    {
        // The import path under which the Noonstride module is looked up.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // The file URL only names the component; the QML itself comes from the data passed here.
        component.setData(
            sceneQml(places, base, selectedId, size.width(), size.height()).toUtf8(),
            QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("CandidateMapScene.qml"))));
        // Imports can make loading asynchronous, so the test waits up to 10 s for it to finish.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !component.isLoading(); }, 10000));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // tiles is set as an initial property, so the map has its source from the start. root
        // takes ownership of the created item.
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("tiles"), QVariant::fromValue(source.get())}})));
        ASSERT_NE(root, nullptr) << component.errorString().toStdString();
        window = std::make_unique<QQuickWindow>();
        window->resize(size);
        root->setParentItem(window->contentItem());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // candidateTileMap, selectionLine and the marker names come from inside CandidateMap, so
        // they are found by walking the item tree.
        map = findItem<TileMap>(root.get(), QStringLiteral("candidateTileMap"));
        ASSERT_NE(map, nullptr);
        // The camera is a plain QObject child of root, so findChild reaches it.
        camera = root->findChild<MapCamera *>(QStringLiteral("hostCamera"));
        ASSERT_NE(camera, nullptr);
        line = findItem<MapPolyline>(root.get(), QStringLiteral("selectionLine"));
        ASSERT_NE(line, nullptr);
    }

    // The candidates' marker boxes in stacking order, bottom first.
    QList<MapMarkerItem *> candidateMarkers() const
    {
        QList<MapMarkerItem *> markers;
        for (QQuickItem *child : map->childItems()) {
            if (auto *marker = qobject_cast<MapMarkerItem *>(child);
                marker && marker->objectName() == QStringLiteral("candidateMarker"))
                markers.append(marker);
        }
        return markers;
    }
    MapMarkerItem *baseMarker() const { return findItem<MapMarkerItem>(map, QStringLiteral("baseMarker")); }

    // The tests expect 30 px for a selected pin and 24 px otherwise.
    static double pinHeight(QQuickItem *marker)
    {
        return findItem<QQuickItem>(marker, QStringLiteral("markerPin"))->height();
    }
    // The pill colour's alpha: the tests expect 1.0 when selected and 0.9 otherwise.
    static double pillOpacity(QQuickItem *marker)
    {
        return findItem<QQuickItem>(marker, QStringLiteral("markerPill"))
            ->property("color")
            .value<QColor>()
            .alphaF();
    }
    static QQuickItem *label(QQuickItem *marker)
    {
        return findItem<QQuickItem>(marker, QStringLiteral("markerLabel"));
    }

    // Expressed in map coordinates, so it can be compared directly with map->fromCoordinate.
    QPointF centreOf(const QQuickItem *item) const
    {
        return item->mapToItem(map, QPointF(item->width() / 2, item->height() / 2));
    }

    // The map fills a root that sits at the window's origin, so map coordinates are used as window
    // coordinates here.
    void click(QPointF point) { QTest::mouseClick(window.get(), Qt::LeftButton, {}, point.toPoint()); }

    QVariantList reported() const { return root->property("reported").toList(); }

    // Zoom is compared exactly, as 15.5.
    void expectCameraAt(double latitude, double longitude) const
    {
        EXPECT_NEAR(camera->latitude(), latitude, 1e-9);
        EXPECT_NEAR(camera->longitude(), longitude, 1e-9);
        EXPECT_EQ(camera->zoom(), 15.5);
    }

    static void expectNear(QPointF actual, QPointF expected)
    {
        EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
        EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
    }

    // Members are destroyed in reverse order. Pointers below root are non-owning and only valid
    // after show.
    QNetworkAccessManager network;
    std::unique_ptr<TileSource> source;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;
    TileMap *map = nullptr;
    MapCamera *camera = nullptr;
    MapPolyline *line = nullptr;
};

// Without a base: no base pin and no line, the camera opens on the selected candidate, or on the first
// when none is selected or the id names none.
struct NoBaseCase
{
    const char *name;
    const char *selectedId;
    // centred indexes lats and lngs; selected is the marker expected to draw its large pin.
    int centred;
    int selected; // -1: none
};

// Makes gtest print a parameter by its name.
void PrintTo(const NoBaseCase &c, std::ostream *out)
{
    *out << c.name;
}

class CandidateMapWithoutBaseTest : public CandidateMapTest, public ::testing::WithParamInterface<NoBaseCase>
{
};

TEST_P(CandidateMapWithoutBaseTest, OpensOnTheSelectedOrFirstCandidate)
{
    const NoBaseCase &c = GetParam();
    // selectedId is a QML expression, such as "'b'" or "null".
    show(QString::fromUtf8(threePlaces), QStringLiteral("null"), QString::fromUtf8(c.selectedId));
    const double lats[] = {35.6815, 35.6785, 35.6822};
    const double lngs[] = {139.7672, 139.7628, 139.7618};
    expectCameraAt(lats[c.centred], lngs[c.centred]);

    EXPECT_FALSE(baseMarker()->isVisible());
    EXPECT_FALSE(line->isVisible());
    EXPECT_TRUE(line->screenPoints().isEmpty());
    const auto markers = candidateMarkers();
    ASSERT_EQ(markers.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // For the Selected case, marker 1 has a 30 px pin and markers 0 and 2 have 24 px pins.
        EXPECT_EQ(pinHeight(markers[i]), i == c.selected ? 30 : 24) << i;
        EXPECT_NEAR(pillOpacity(markers[i]), i == c.selected ? 1.0 : 0.9, 0.005) << i;
        expectNear(centreOf(markers[i]), map->fromCoordinate(lats[i], lngs[i]));
    }
}

// The name generator turns each case's name into the instance suffix, for example .../UnknownId.
INSTANTIATE_TEST_SUITE_P(
    Selections, CandidateMapWithoutBaseTest,
    ::testing::Values(NoBaseCase{"Selected", "'b'", 1, 1}, NoBaseCase{"NothingSelected", "null", 0, -1},
                      NoBaseCase{"EmptyId", "''", 0, -1}, NoBaseCase{"UnknownId", "'zz'", 0, -1}),
    [](const ::testing::TestParamInfo<NoBaseCase> &param) { return std::string(param.param.name); });

// A base but no selected candidate: the base pin and small candidate pins, no line, camera on the base.
class CandidateMapBaseWithoutSelectionTest : public CandidateMapTest,
                                             public ::testing::WithParamInterface<const char *>
{
};

TEST_P(CandidateMapBaseWithoutSelectionTest, ShowsTheBaseAndNoLine)
{
    show(QString::fromUtf8(threePlaces), QString::fromUtf8(baseJson), QString::fromUtf8(GetParam()));
    expectCameraAt(baseLat, baseLng);

    MapMarkerItem *base = baseMarker();
    ASSERT_TRUE(base->isVisible());
    // The base box is 120 × 56, smaller than the 140 × 64 candidate boxes.
    EXPECT_EQ(base->size(), QSizeF(120, 56));
    expectNear(centreOf(base), map->fromCoordinate(baseLat, baseLng));
    EXPECT_EQ(label(base)->property("text").toString(), QStringLiteral("Base"));
    EXPECT_EQ(pinHeight(base), 24);
    EXPECT_NEAR(pillOpacity(base), 0.9, 0.005);
    EXPECT_EQ(
        findItem<QQuickItem>(base, QStringLiteral("markerPill"))->property("color").value<QColor>().rgb(),
        QColor(0x1D, 0x4E, 0xD8).rgb());

    EXPECT_FALSE(line->isVisible());
    for (MapMarkerItem *marker : candidateMarkers()) {
        EXPECT_EQ(marker->size(), QSizeF(140, 64));
        EXPECT_EQ(pinHeight(marker), 24);
        EXPECT_NEAR(pillOpacity(marker), 0.9, 0.005);
        EXPECT_EQ(findItem<QQuickItem>(marker, QStringLiteral("markerPill"))
                      ->property("color")
                      .value<QColor>()
                      .rgb(),
                  QColor(0x0D, 0x94, 0x88).rgb());
    }
}

// Three ways of selecting nothing: null, an empty id, and an id that names no place.
INSTANTIATE_TEST_SUITE_P(Selections, CandidateMapBaseWithoutSelectionTest,
                         ::testing::Values("null", "''", "'zz'"));

TEST_F(CandidateMapTest, SelectionRedrawsPinsAndLineButNeverMovesTheCamera)
{
    show(QString::fromUtf8(threePlaces), QString::fromUtf8(baseJson), QStringLiteral("'a'"));
    const auto markers = candidateMarkers();
    ASSERT_EQ(markers.size(), 3);
    const auto expectLineTo = [&](double latitude, double longitude) {
        ASSERT_TRUE(line->isVisible());
        ASSERT_EQ(line->screenPoints().size(), 2);
        expectNear(line->screenPoints()[0], map->fromCoordinate(baseLat, baseLng));
        expectNear(line->screenPoints()[1], map->fromCoordinate(latitude, longitude));
    };
    // Place a is selected at the start.
    expectLineTo(35.6815, 139.7672);
    EXPECT_EQ(pinHeight(markers[0]), 30);
    EXPECT_NEAR(pillOpacity(markers[0]), 1.0, 0.005);

    // The user moved the map before selecting again.
    camera->moveTo(35.6830, 139.7700, 16.25);
    root->setProperty("selectedId", QStringLiteral("b"));
    EXPECT_EQ(pinHeight(markers[0]), 24);
    EXPECT_NEAR(pillOpacity(markers[0]), 0.9, 0.005);
    EXPECT_EQ(pinHeight(markers[1]), 30);
    expectLineTo(35.6785, 139.7628);
    EXPECT_NEAR(camera->latitude(), 35.6830, 1e-9);
    EXPECT_NEAR(camera->longitude(), 139.7700, 1e-9);
    EXPECT_EQ(camera->zoom(), 16.25);

    // An invalid QVariant reaches QML as undefined and clears the selection.
    root->setProperty("selectedId", QVariant());
    EXPECT_FALSE(line->isVisible());
    for (MapMarkerItem *marker : markers)
        EXPECT_EQ(pinHeight(marker), 24);
    EXPECT_EQ(camera->zoom(), 16.25);
}

TEST_F(CandidateMapTest, LineIsDashedToEndOnAWholeDashAtEveryZoom)
{
    show(QString::fromUtf8(threePlaces), QString::fromUtf8(baseJson), QStringLiteral("'c'"));
    EXPECT_EQ(line->strokeWidth(), 4.0);
    for (const double zoom : {15.5, 17.0, 13.2}) {
        camera->moveTo(baseLat, baseLng, zoom);
        // The expected pattern, in pixels, for the line's current screen length with a 10 px dash
        // and an 8 px gap. dashPattern is stored in stroke widths, hence the multiplication by 4
        // below.
        const DashPattern fitted = fitDashPattern(line->screenLength(), 10, 8);
        ASSERT_GT(fitted.dashCount, 1) << zoom;
        ASSERT_EQ(line->dashPattern().size(), 2);
        // In units of the 4 px stroke.
        EXPECT_NEAR(line->dashPattern()[0] * 4, fitted.dash, 1e-9) << zoom;
        EXPECT_NEAR(line->dashPattern()[1] * 4, fitted.gap, 1e-9) << zoom;
    }
    // Zoomed out until the line is shorter than a dash and a gap: one dash, drawn solid.
    camera->moveTo(baseLat, baseLng, 8);
    EXPECT_LT(line->screenLength(), 18);
    EXPECT_TRUE(line->dashPattern().isEmpty());
}

TEST_F(CandidateMapTest, TapsReportThePlaceObjectWhereverTheBoxIsHit)
{
    show(QString::fromUtf8(threePlaces), QString::fromUtf8(baseJson), QStringLiteral("'a'"));
    const auto markers = candidateMarkers();
    ASSERT_EQ(markers.size(), 3);
    // Recorded so that the test can check that no tap moves the camera.
    const QPointF cameraBefore = camera->centre();

    click(centreOf(markers[1]));
    // The already selected one reports again; a corner of the box, away from pill and pin, counts too.
    click(centreOf(markers[0]));
    // A point 3 px inside the top-left corner of marker c's box.
    click(markers[2]->mapToItem(map, QPointF(3, 3)));
    // Taps on b, a and c report indices 1, 0 and 2.
    EXPECT_EQ(reported(), (QVariantList{1, 0, 2}));

    // The base pin and the bare map take no selection, and the camera stays where it was.
    click(centreOf(baseMarker()));
    // A point near the lower-left corner of the 600 × 400 view, taken as bare map.
    click(QPointF(20, 380));
    EXPECT_EQ(reported(), (QVariantList{1, 0, 2}));
    EXPECT_EQ(camera->centre(), cameraBefore);
    EXPECT_EQ(camera->zoom(), 15.5);
}

TEST_F(CandidateMapTest, LaterCandidateAtTheSameSpotIsOnTopAndTakesTheTap)
{
    // The same id twice as well: the line goes to the first, both pins show as selected.
    show(QStringLiteral(R"([
        {id: 'x', name: 'First', lat: 35.6815, lng: 139.7672},
        {id: 'y', name: 'Second', lat: 35.6815, lng: 139.7672},
        {id: 'y', name: 'Third', lat: 35.6785, lng: 139.7628}])"),
         QString::fromUtf8(baseJson), QStringLiteral("'y'"));
    const auto markers = candidateMarkers();
    ASSERT_EQ(markers.size(), 3);
    // Markers 0 and 1 stand on the same coordinate.
    expectNear(centreOf(markers[0]), centreOf(markers[1]));
    click(centreOf(markers[0]));
    // The tap goes to index 1, the later marker, which is stacked on top.
    EXPECT_EQ(reported(), QVariantList{1});

    ASSERT_EQ(line->screenPoints().size(), 2);
    // The line ends at Second, the first place with id y, not at Third.
    expectNear(line->screenPoints()[1], map->fromCoordinate(35.6815, 139.7672));
    // Both places with id y show the 30 px selected pin; x keeps 24 px.
    EXPECT_EQ(pinHeight(markers[0]), 24);
    EXPECT_EQ(pinHeight(markers[1]), 30);
    EXPECT_EQ(pinHeight(markers[2]), 30);
}

TEST_F(CandidateMapTest, LongNamesAreCutWithAnEllipsisInsideTheBox)
{
    show(QStringLiteral(R"([
        {id: 'long', name: '東京駅八重洲口地下街 とても長い名前の老舗手打ちそば処 本店', lat: 35.6815, lng: 139.7672},
        {id: 'short', name: 'Soba', lat: 35.6785, lng: 139.7628}])"));
    const auto markers = candidateMarkers();
    ASSERT_EQ(markers.size(), 2);

    QQuickItem *longLabel = label(markers[0]);
    // The long name is elided on a single line.
    EXPECT_TRUE(longLabel->property("truncated").toBool());
    EXPECT_EQ(longLabel->property("lineCount").toInt(), 1);
    const QRectF inBox = longLabel->mapRectToItem(markers[0], longLabel->boundingRect());
    EXPECT_GE(inBox.left(), 0);
    // 140 is the candidate box width.
    EXPECT_LE(inBox.right(), 140);
    EXPECT_LE(longLabel->property("contentWidth").toDouble(), longLabel->width() + 0.5);
    QQuickItem *pill = findItem<QQuickItem>(markers[0], QStringLiteral("markerPill"));
    const QRectF pillInBox = pill->mapRectToItem(markers[0], pill->boundingRect());
    EXPECT_GE(pillInBox.left(), 0);
    EXPECT_LE(pillInBox.right(), 140);

    EXPECT_FALSE(label(markers[1])->property("truncated").toBool());
    // A short name gives a pill narrower than the box.
    EXPECT_LT(findItem<QQuickItem>(markers[1], QStringLiteral("markerPill"))->width(), 140);
}

TEST_F(CandidateMapTest, CreditsOpenStreetMapAboveEverything)
{
    show(QString::fromUtf8(threePlaces), QString::fromUtf8(baseJson), QStringLiteral("'a'"));
    const auto *attribution = map->findChild<MapAttribution *>();
    ASSERT_NE(attribution, nullptr);
    EXPECT_TRUE(attribution->isVisible());
    EXPECT_STREQ(MapAttribution::text, "© OpenStreetMap contributors");
    EXPECT_TRUE(map->boundingRect().contains(attribution->mapRectToItem(map, attribution->boundingRect())));
    for (MapMarkerItem *marker : candidateMarkers())
        EXPECT_GT(attribution->z(), marker->z());
}

// Tiles that look like a city at every zoom: pale ground, buildings, a few parks and a street grid in
// world coordinates, so that neighbouring tiles meet. For the screenshot of the map.
QByteArray cityTilePng(int z, int x, int y)
{
    // Each tile is painted from world coordinates, so any tile at any zoom can be drawn without
    // its neighbours.
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xEE, 0xEA, 0xE1));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // World units are pixels at zoom 17 (about 1 m here); a block is 160 of them, every fourth street wide.
    const double scale = std::exp2(z - 17);
    const double left = x * 256.0 / scale;
    const double top = y * 256.0 / scale;
    constexpr double block = 160.0;
    const auto toTile = [&](double u, double v) { return QPointF((u - left) * scale, (v - top) * scale); };
    // One extra block is added on each side, so lots and streets that cross the tile edge are
    // drawn too. At z = 15, count = ceil(1024 / 160) + 2 = 9.
    const int firstColumn = int(std::floor(left / block)) - 1;
    const int firstRow = int(std::floor(top / block)) - 1;
    const int count = int(std::ceil(256.0 / scale / block)) + 2;

    for (int row = firstRow; row < firstRow + count; ++row) {
        for (int column = firstColumn; column < firstColumn + count; ++column) {
            const QRectF lot(toTile(column * block + 12, row * block + 12),
                             toTile((column + 1) * block - 12, (row + 1) * block - 12));
            // A fixed arithmetic rule marks some lots as parks; the other lots get three building
            // rectangles.
            if ((column * 7 + row * 13) % 11 == 0) {
                painter.fillRect(lot, QColor(0xC8, 0xE6, 0xB4));
            } else {
                painter.fillRect(lot.adjusted(0, 0, -lot.width() * 0.55, -lot.height() * 0.5),
                                 QColor(0xDE, 0xD8, 0xCF));
                painter.fillRect(lot.adjusted(lot.width() * 0.5, 0, 0, -lot.height() * 0.6),
                                 QColor(0xE2, 0xDC, 0xD3));
                painter.fillRect(lot.adjusted(0, lot.height() * 0.55, 0, 0), QColor(0xDB, 0xD5, 0xCB));
            }
        }
    }
    // The casing pass draws every street 2 px wider in a darker colour, then the second pass
    // paints over it, leaving a 1 px edge on each side.
    for (const bool casing : {true, false}) {
        // k runs over the union of the column and row ranges, so one loop draws both the vertical
        // and the horizontal streets.
        for (int k = std::min(firstColumn, firstRow); k < std::max(firstColumn, firstRow) + count; ++k) {
            // Every fourth street is a major one, 18 world units wide instead of 9.
            const bool major = k % 4 == 0;
            const double width = (major ? 18.0 : 9.0) * scale + (casing ? 2.0 : 0.0);
            const QColor colour =
                casing ? QColor(0xCF, 0xC6, 0xB8) : (major ? QColor(0xFC, 0xE7, 0xB0) : Qt::white);
            painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
            if (k >= firstColumn && k < firstColumn + count) {
                const double u = k * block;
                // Lines reach one block past the tile on both ends, so their flat caps never show
                // inside the tile.
                painter.drawLine(toTile(u, top - block), toTile(u, top + 256.0 / scale + block));
            }
            if (k >= firstRow && k < firstRow + count) {
                const double v = k * block;
                painter.drawLine(toTile(left - block, v), toTile(left + 256.0 / scale + block, v));
            }
        }
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class CityTileServer
{
public:
    CityTileServer()
    {
        // The pattern captures z, x and y. The handler runs on the server's thread and paints each
        // tile on request.
        m_server.Get(R"(/(\d+)/(\d+)/(\d+)\.png)", [](const httplib::Request &request,
                                                      httplib::Response &response) {
            const QByteArray png = cityTilePng(std::stoi(request.matches[1]), std::stoi(request.matches[2]),
                                               std::stoi(request.matches[3]));
            response.set_content(png.toStdString(), "image/png");
        });
        // The port is bound before the listening thread starts, so urlTemplate is valid as soon as
        // the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~CityTileServer()
    {
        // stop makes listen_after_bind return, so join does not block.
        m_server.stop();
        m_thread.join();
    }
    CityTileServer(const CityTileServer &) = delete;
    CityTileServer &operator=(const CityTileServer &) = delete;

    QString urlTemplate() const { return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(m_port); }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// The map as a Register tab shows it: served tiles, a base, five candidates, one selected. Saved as
// candidate-map.png when NOONSTRIDE_MAP_SCREENSHOTS names a folder.
TEST_F(CandidateMapTest, DrawsServedTilesUnderTheMarkers)
{
    // The server and cache are declared before show, so they outlive the scene that fetches from
    // them. Replacing source destroys the dead-port source from SetUp.
    CityTileServer server;
    test::TempDir cache;
    TileSource::Options options;
    options.urlTemplate = server.urlTemplate();
    options.diskCacheDirectory = cache.path();
    source = std::make_unique<TileSource>(&network, options);
    show(QStringLiteral(R"([
        {id: 'a', name: '中華そば 一番', lat: 35.6815, lng: 139.7688},
        {id: 'b', name: 'Soba Niban', lat: 35.6779, lng: 139.7622},
        {id: 'c', name: 'カレーの店 三番館 八重洲地下街本店', lat: 35.6826, lng: 139.7612},
        {id: 'd', name: '定食 よつば', lat: 35.6791, lng: 139.7695},
        {id: 'e', name: 'Bistro Go', lat: 35.6832, lng: 139.7660}])"),
         QString::fromUtf8(baseJson), QStringLiteral("'c'"), QSize(900, 560));
    // Waits up to 20 s until tiles are visible, every visible tile is loaded and the fetcher is
    // idle.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return !map->visibleTiles().isEmpty() && map->allVisibleTilesLoaded() && map->fetcher().isIdle();
        },
        20000));
    // Grabbing polishes and draws the scene as it is now, every tile in it.
    const QImage shot = window->grabWindow();
    // The ground of the served tiles, not the map's own background, fills a corner away from the pins.
    EXPECT_NE(shot.pixelColor(5, 5).rgb(), map->backgroundColor().rgb());

    // Along the middle of the line, clear of both markers, dashes and gaps alternate: some points are
    // the line's teal, others show the map through a gap.
    ASSERT_EQ(line->screenPoints().size(), 2);
    const QPointF from = line->screenPoints()[0];
    const QPointF to = line->screenPoints()[1];
    // screenPoints are in logical pixels and the image is in device pixels, so points are scaled
    // by the ratio before sampling.
    const qreal ratio = shot.devicePixelRatio();
    int onDash = 0;
    int inGap = 0;
    // Samples t from 0.3 to 0.7 in steps of 0.005, about 81 points. A pixel counts as teal when
    // each channel is within 40 of 0x0D, 0x94 and 0x88, the colour of the candidate pills.
    for (double t = 0.3; t <= 0.7; t += 0.005) {
        const QPointF point = (from + (to - from) * t) * ratio;
        const QColor colour = shot.pixelColor(point.toPoint());
        const bool teal = std::abs(colour.red() - 0x0D) < 40 && std::abs(colour.green() - 0x94) < 40 &&
                          std::abs(colour.blue() - 0x88) < 40;
        (teal ? onDash : inGap)++;
    }
    // At least 20 samples must land on a dash and at least 3 in a gap.
    EXPECT_GT(onDash, 20);
    EXPECT_GT(inGap, 3);

    // The image is only saved when the variable names a folder.
    const QString folder = qEnvironmentVariable("NOONSTRIDE_MAP_SCREENSHOTS");
    if (!folder.isEmpty()) {
        ASSERT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("candidate-map.png"))));
    }
}

} // namespace
} // namespace noonstride
