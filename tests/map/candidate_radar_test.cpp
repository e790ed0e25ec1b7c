/*
 * Drives the CandidateRadar QML item inside a real software-rendered window. Each test writes a
 * small QML scene around the radar, loads it with a QQmlEngine, shows it and waits for the first
 * frame. Items are then found by objectName and their visibility, geometry and text are compared
 * with buildRadarNodes computed from the same places. Selection goes in through the scene's
 * selectedId property. Taps come back through the radar's selected signal, which the scene turns
 * into a tap count, the place handed back and its index in the scene's JavaScript array. load has
 * to run before the lookup helpers, which walk from the scene's root.
 */
#include "ui/common/place_variant.h"
#include "ui/radar/radar_geometry.h"
#include "ui/radar/radar_layout.h"
#include "ui/radar/radar_painter.h"

#include <QDir>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

namespace noonstride {
namespace {

// Same flat-offset conversion as in the model tests, so both build places the same way.
constexpr double earthRadiusMeters = 6371000.0;
const BaseLocation base(BaseLocation::Fields{
    .id = "base", .name = "Office", .lat = 35.681236, .lng = 139.767125});

// A place `meters` from the base in the direction `bearing` (degrees clockwise from north).
Place placeAround(const QString &id, const QString &name, double meters, double bearing)
{
    const double a = bearing * std::numbers::pi / 180.0;
    const double dLat = meters * std::cos(a) / earthRadiusMeters * 180.0 / std::numbers::pi;
    const double dLng = meters * std::sin(a) /
                        (earthRadiusMeters * std::cos(base.lat() * std::numbers::pi / 180.0)) * 180.0 /
                        std::numbers::pi;
    return Place(Place::Fields{.id = id,
                               .provider = "mock",
                               .providerPlaceId = id,
                               .name = name,
                               .lat = base.lat() + dLat,
                               .lng = base.lng() + dLng});
}

// JSON text is also a JavaScript expression, so a dump can be pasted straight into the QML as a
// literal.
QByteArray jsLiteral(const Json &json)
{
    return QByteArray::fromStdString(json.dump());
}

// A host of the given size around the radar. The candidates are a JavaScript array made in the scene, as
// a tab would hold them; the scene records what `selected` hands back and where it sits in that array.
QByteArray sceneQml(const std::optional<BaseLocation> &baseLocation, const QList<Place> &places, int width,
                    int height)
{
    // Places go into the scene as their JSON form, so the radar receives plain JavaScript objects.
    Json array = Json::array();
    for (const Place &place : places)
        array.push_back(place.toJson());
    // indexOf compares objects by identity, so tappedIndex is found only when the radar hands back
    // the very object from root.places; otherwise it is -1.
    return R"(
import QtQuick
import Noonstride

Rectangle {
    id: root
    width: )" +
           QByteArray::number(width) +
           R"(
    height: )" +
           QByteArray::number(height) +
           R"(
    color: "#F3EEE2"
    property var places: )" +
           jsLiteral(array) +
           R"(
    property var selectedId: null
    property var tapped: null
    property int tapCount: 0
    property int tappedIndex: -1

    CandidateRadar {
        objectName: "radar"
        anchors.fill: parent
        baseLocation: )" +
           (baseLocation ? jsLiteral(baseLocation->toJson()) : QByteArray("null")) +
           R"(
        candidates: root.places
        selectedPlaceId: root.selectedId
        onSelected: (place) => {
            root.tapped = place
            root.tapCount++
            root.tappedIndex = root.places.indexOf(place)
        }
    }
}
)";
}

class CandidateRadarTest : public ::testing::Test
{
protected:
    // Software rendering lets the windows show without a GPU; it is set once before any window of
    // the suite is made.
    static void SetUpTestSuite() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void load(const std::optional<BaseLocation> &baseLocation, const QList<Place> &candidates, int width,
              int height)
    {
        // Kept for expectedNodes, which lays out the same candidates.
        places = candidates;
        // The previous scene's root is destroyed before the new component is created, so a second
        // load within one test starts clean.
        root.reset();
        // The Noonstride module is looked up in the resource tree.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // setData takes the QML text directly; the URL only names the component and gives relative
        // lookups a base.
        component.setData(sceneQml(baseLocation, candidates, width, height),
                          QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("RadarScene.qml"))));
        // Loading may be asynchronous; wait up to 10 s before checking for errors.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !component.isLoading(); }, 10000));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The root is owned here; the window only becomes its visual parent.
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_NE(root, nullptr) << component.errorString().toStdString();
        // A new window for every scene, so that the first frame lays the scene out before the checks.
        window = std::make_unique<QQuickWindow>();
        window->resize(width, height);
        root->setParentItem(window->contentItem());
        window->show();
        // Once exposed, the first frame has laid the scene out, so sizes and positions can be
        // read.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Items made by a Repeater are not QObject children of the scene: walk the item tree.
    QQuickItem *find(const QString &name, const QQuickItem *from = nullptr) const
    {
        // Depth-first in child order: the first match wins, and null comes back when nothing
        // matches.
        for (QQuickItem *child : (from ? from : root.get())->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *match = find(name, child))
                return match;
        }
        return nullptr;
    }

    bool shown(const QString &name) const
    {
        const QQuickItem *item = find(name);
        return item && item->isVisible();
    }

    QString text(const QString &name) const
    {
        const QQuickItem *item = find(name);
        // A placeholder that names the missing item, so a text check fails with a readable message
        // instead of crashing.
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }

    QQuickItem *blip(int candidateIndex) const
    {
        // Each blip is named after its candidate's index in the list.
        return find(QStringLiteral("radarBlip%1").arg(candidateIndex));
    }

    void select(const QVariant &id)
    {
        root->setProperty("selectedId", id);
        // Processing events lets the binding carry the new id into the radar before the checks.
        QCoreApplication::processEvents();
    }

    void tapAt(QPointF scenePoint)
    {
        // The scene point is rounded to whole pixels for the click.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, scenePoint.toPoint());
    }

    // The radar square's nodes, computed apart from the scene.
    QList<RadarNode> expectedNodes(const std::optional<QString> &selected) const
    {
        // The layout runs in the square's coordinates: centre (radius, radius) with radius half
        // the square's width.
        const double radius = find("radarSquare")->width() / 2.0;
        return buildRadarNodes(base, {radius, radius}, places, selected, radius);
    }

    // Members are destroyed in reverse order, so the root goes first, then the window, then the
    // engine.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;
    QList<Place> places;
};

TEST_F(CandidateRadarTest, WithoutBaseOrCandidatesOnlyTheTextShows)
{
    struct Case
    {
        const char *name;
        std::optional<BaseLocation> base;
        QList<Place> candidates;
    };
    for (const Case &c : {Case{"no base", std::nullopt, {placeAround("a", "Alpha", 300, 10)}},
                          Case{"no candidates", base, {}}}) {
        SCOPED_TRACE(c.name);
        // Each case loads a fresh scene, so the first case leaves nothing behind for the second.
        load(c.base, c.candidates, 600, 360);
        EXPECT_TRUE(shown("radarEmptyText"));
        EXPECT_EQ(text("radarEmptyText"), "基準地点と候補があるとレーダー形式で表示されます。");
        EXPECT_FALSE(shown("radarCard"));
        EXPECT_FALSE(shown("radarHeaderTitle"));
        EXPECT_FALSE(shown("radarLegend"));
        EXPECT_FALSE(shown("radarSquare"));
        // With no content no blip is created.
        EXPECT_EQ(blip(0), nullptr);
    }
}

TEST_F(CandidateRadarTest, HeaderTracksTheSelectedPlace)
{
    load(base, {placeAround("a", "Alpha", 300, 10), placeAround("b", "Bravo", 900, 100)}, 600, 360);
    EXPECT_TRUE(shown("radarCard"));
    EXPECT_FALSE(shown("radarEmptyText"));
    EXPECT_EQ(text("radarRangeCaption"), "5 km radius");
    struct Case
    {
        QVariant selected;
        QString header;
        int orangeBlip; // -1: none
    };
    // Null and an id that matches no candidate both fall back to the prompt with no orange dot.
    const std::vector<Case> cases = {
        {QVariant::fromValue(nullptr), "候補をタップして追跡", -1},
        {QString("b"), "Tracking Bravo", 1},
        {QString("a"), "Tracking Alpha", 0},
        {QString("nobody"), "候補をタップして追跡", -1},
    };
    for (const Case &c : cases) {
        select(c.selected);
        EXPECT_EQ(text("radarHeaderTitle"), c.header) << c.selected.toString().toStdString();
        for (int i = 0; i < 2; ++i) {
            // The dot is the RadarDot inside that blip; its diameter and colour are what animate.
            auto *dot = qobject_cast<RadarDot *>(find("radarBlipDot", blip(i)));
            ASSERT_NE(dot, nullptr);
            const bool orange = i == c.orangeBlip;
            EXPECT_EQ(blip(i)->property("isSelected").toBool(), orange) << i;
            // The dot animates to its new look.
            const RadarDotStyle style = radarBlipDotStyle(orange);
            // The style changes through an animation, so wait until both diameter and colour reach
            // the target.
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return dot->diameter() == style.diameter && dot->color() == style.color;
            })) << i
                << ": " << dot->diameter() << " " << dot->color().name().toStdString();
        }
    }
}

TEST_F(CandidateRadarTest, SquareFillsTheLowSideOfAWideAreaCentred)
{
    // At 900×460 the area left under the header is wider than tall, so the square's side is the
    // area's height.
    load(base, {placeAround("a", "Alpha", 300, 10)}, 900, 460);
    const QQuickItem *area = find("radarArea");
    const QQuickItem *square = find("radarSquare");
    ASSERT_TRUE(area && square);
    EXPECT_GT(area->width(), area->height());
    EXPECT_EQ(square->width(), area->height());
    EXPECT_EQ(square->height(), area->height());
    // Centred across: the spare width is split evenly on both sides.
    EXPECT_EQ(square->x(), (area->width() - area->height()) / 2);
    EXPECT_EQ(square->y(), 0);
    const QPointF squareCentre = square->mapToScene({square->width() / 2, square->height() / 2});
    const QPointF areaCentre = area->mapToScene({area->width() / 2, area->height() / 2});
    EXPECT_EQ(squareCentre, areaCentre);

    // The base dot sits on the square's centre.
    const QQuickItem *baseDot = find("radarBaseDot");
    ASSERT_NE(baseDot, nullptr);
    // The base dot's centre maps to the same scene point as the square's centre.
    EXPECT_EQ(baseDot->mapToScene({baseDot->width() / 2, baseDot->height() / 2}), squareCentre);
}

TEST_F(CandidateRadarTest, BlipsSitAtTheComputedPointsWithTheirLabels)
{
    // Three at the same spot north-east (crowded), one alone 1000 m due north, one far away to the west.
    const QList<Place> candidates = {
        placeAround("a", "Alpha", 250, 60),
        placeAround("b", "Bravo", 250, 60),
        placeAround("c", "Charlie", 250, 60),
        placeAround("n", "North", 1000, 0),
        placeAround("w", "A place with a very long name in the west", 10000, 270),
    };
    load(base, candidates, 700, 420);
    // Selecting "b" before reading the expected nodes makes its label show even though it is
    // crowded.
    select(QString("b"));
    const QList<RadarNode> nodes = expectedNodes(QString("b"));
    const QQuickItem *square = find("radarSquare");
    for (int i = 0; i < candidates.size(); ++i) {
        SCOPED_TRACE(i);
        QQuickItem *item = blip(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->parentItem(), square);
        // The blip sits 28 up and left of its node, which puts the dot's centre exactly on the
        // node point.
        EXPECT_NEAR(item->x(), nodes[i].point.x() - 28, 1e-9);
        EXPECT_NEAR(item->y(), nodes[i].point.y() - 28, 1e-9);
        const QQuickItem *dot = find("radarBlipDot", item);
        const QPointF dotCentre = dot->mapToItem(square, {dot->width() / 2, dot->height() / 2});
        EXPECT_NEAR(dotCentre.x(), nodes[i].point.x(), 1e-9);
        EXPECT_NEAR(dotCentre.y(), nodes[i].point.y(), 1e-9);
        const QQuickItem *label = find("radarBlipLabel", item);
        const bool selected = candidates[i].id() == "b";
        EXPECT_EQ(label->isVisible(), selected || nodes[i].showLabel);
        // No label grows past 80 wide.
        EXPECT_LE(label->width(), 80.0);
        EXPECT_EQ(label->property("text").toString(),
                  candidates[i].name() + "\n" + formatDistanceMeters(nodes[i].distanceMeters));
    }
    // Of the three on one spot only the selected one is labelled.
    EXPECT_FALSE(find("radarBlipLabel", blip(0))->isVisible());
    EXPECT_TRUE(find("radarBlipLabel", blip(1))->isVisible());
    EXPECT_FALSE(find("radarBlipLabel", blip(2))->isVisible());
    // 1000 m due north shows its name over "1000m".
    EXPECT_EQ(find("radarBlipLabel", blip(3))->property("text").toString(), "North\n1000m");
    for (const char *line : {"radarBlipName", "radarBlipDistance"}) {
        // Both lines are bold for the selected blip and medium for a plain one.
        EXPECT_EQ(find(line, blip(1))->property("font").value<QFont>().weight(), QFont::Bold) << line;
        EXPECT_EQ(find(line, blip(3))->property("font").value<QFont>().weight(), QFont::Medium) << line;
    }
    // The long name is cut to the label's width.
    EXPECT_EQ(find("radarBlipLabel", blip(4))->width(), 80.0);
    const QQuickItem *longName = find("radarBlipName", blip(4));
    EXPECT_EQ(longName->width(), 80.0);
    // Only the long name is cut; its distance line still fits.
    EXPECT_TRUE(longName->property("truncated").toBool());
    EXPECT_FALSE(find("radarBlipDistance", blip(4))->property("truncated").toBool());
    // Later candidates are drawn over earlier ones, the base dot over all.
    EXPECT_LT(square->childItems().indexOf(blip(0)), square->childItems().indexOf(blip(2)));
    EXPECT_LT(square->childItems().indexOf(blip(4)), square->childItems().indexOf(find("radarBaseDot")));
}

TEST_F(CandidateRadarTest, TapsHandBackTheCandidateObject)
{
    // "x" and "y" share their spot (the later one is on top); "z" is right at the base, its dot partly
    // under the base dot.
    const QList<Place> candidates = {
        placeAround("w", "West", 1500, 270),
        placeAround("x", "Same spot, first", 600, 150),
        placeAround("y", "Same spot, second", 600, 150),
        placeAround("z", "At the base", 0, 0),
    };
    load(base, candidates, 600, 420);
    const QQuickItem *square = find("radarSquare");
    // Nothing is selected, so every dot has the same size and the nodes match the scene.
    const QList<RadarNode> nodes = expectedNodes(std::nullopt);

    struct Case
    {
        const char *name;
        QPointF squarePoint;
        int expectedIndex;
    };
    // The square's centre, where the base dot sits.
    const QPointF centre(square->width() / 2, square->height() / 2);
    // A tap 14 below the lone dot lands on its label; on the shared spot the later candidate
    // (index 2) is on top; 8 above the centre the base dot lets the tap reach "z".
    const std::vector<Case> cases = {
        {"a lone dot", nodes[0].point, 0},
        {"its label", nodes[0].point + QPointF(0, 14), 0},
        {"two dots on one spot", nodes[1].point, 2},
        {"a dot under the base's glow", nodes[3].point, 3},
        {"where the base dot lets the tap through", centre + QPointF(0, -8), 3},
    };
    int taps = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tapAt(square->mapToScene(c.squarePoint));
        ++taps;
        // Stop when a tap was not delivered, or the next checks would read the previous tap's
        // result.
        ASSERT_EQ(root->property("tapCount").toInt(), taps);
        EXPECT_EQ(root->property("tappedIndex").toInt(), c.expectedIndex);
        // The object handed back reads as the same place as the candidate at that index.
        EXPECT_EQ(placeFromVariant(root->property("tapped")), candidates[c.expectedIndex]);
    }
    // The selected dot takes taps too; the radar never deselects by itself.
    select(QString("w"));
    tapAt(square->mapToScene(nodes[0].point));
    EXPECT_EQ(root->property("tapCount").toInt(), taps + 1);
    EXPECT_EQ(root->property("tappedIndex").toInt(), 0);
    EXPECT_EQ(root->property("selectedId").toString(), "w");

    // Taps away from the dots hand back nothing.
    tapAt(square->mapToScene({5, 5}));
    tapAt(find("radarHeaderTitle")->mapToScene({2, 2}));
    EXPECT_EQ(root->property("tapCount").toInt(), taps + 1);
}

TEST_F(CandidateRadarTest, LegendNamesTheKindsInTheirColours)
{
    load(base, {placeAround("a", "Alpha", 300, 10)}, 600, 360);
    const QQuickItem *legend = find("radarLegend");
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());
    const QQuickItem *previous = nullptr;
    // Entries come in the order radarLegendEntries gives them, each found by "radarLegend" plus
    // its label.
    for (const RadarLegendEntry &entry : radarLegendEntries()) {
        SCOPED_TRACE(entry.label.toStdString());
        const QQuickItem *item = find("radarLegend" + entry.label, legend);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->property("label").toString(), entry.label);
        EXPECT_EQ(item->property("color").value<QColor>(), entry.color);
        if (previous) {
            // At 600 wide every entry fits on one line, each to the right of the one before.
            EXPECT_GT(item->x(), previous->x());
        }
        previous = item;
    }
    // A narrow radar wraps the legend onto several lines.
    load(base, {placeAround("a", "Alpha", 300, 10)}, 150, 360);
    const QQuickItem *baseEntry = find("radarLegendBase");
    const QQuickItem *selectedEntry = find("radarLegendSelected");
    ASSERT_TRUE(baseEntry && selectedEntry);
    // The flow places its entries when the window is next polished.
    EXPECT_TRUE(QTest::qWaitFor([&] { return selectedEntry->y() > baseEntry->y(); }))
        << selectedEntry->y() << " " << baseEntry->y();
}

// Pictures for a look by eye, written when NOONSTRIDE_RADAR_SCREENSHOTS names a folder.
TEST_F(CandidateRadarTest, Screenshots)
{
    // The test runs only when the variable names a folder; otherwise it is skipped.
    const QString folder = qEnvironmentVariable("NOONSTRIDE_RADAR_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "NOONSTRIDE_RADAR_SCREENSHOTS is not set";

    QList<Place> crowded;
    const QStringList names = {"そば処 丸の内", "カレー屋 なか", "Pasta Verde",    "天丼 てんや",
                               "Sushi Zanmai",  "ラーメン 一番", "Green Salad Co", "定食屋 さくら",
                               "Bistro 7",      "うどん 讃岐",   "Pho 88",         "焼肉ランチ 牛"};
    for (int i = 0; i < names.size(); ++i)
        crowded.append(placeAround(QStringLiteral("p%1").arg(i), names[i], 120 + 35 * i, 20 + 29 * i));
    crowded.append(placeAround("far", "Tsukiji Outer Market", 2400, 150));
    load(base, crowded, 720, 420);
    select(QString("p11"));
    // A fixed wait, since the picture should show the selected dot at full size.
    QTest::qWait(400); // let the selection animation finish
    window->grabWindow().save(folder + "/radar-crowded.png");

    // A single place far from the base.
    load(base, {placeAround("lone", "Ginza Lunch Hall", 3200, 200)}, 720, 360);
    window->grabWindow().save(folder + "/radar-lone.png");
}

} // namespace
} // namespace noonstride
