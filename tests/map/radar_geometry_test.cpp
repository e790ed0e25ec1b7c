#include "ui/radar/radar_geometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace noonstride {
namespace {

constexpr double earthRadiusMeters = 6371000.0;
const BaseLocation base(BaseLocation::Fields{
    .id = "base", .name = "Office", .lat = 35.681236, .lng = 139.767125});

// A place `meters` due north of the base (same longitude, so the bearing is exactly 0).
Place placeNorth(const QString &id, double meters)
{
    const double lat = base.lat() + meters / earthRadiusMeters * 180.0 / std::numbers::pi;
    return Place(Place::Fields{.id = id, .name = "Place " + id, .lat = lat, .lng = base.lng()});
}

Place placeAt(const QString &id, double lat, double lng)
{
    return Place(Place::Fields{.id = id, .name = "Place " + id, .lat = lat, .lng = lng});
}

QPointF rotated(QPointF v, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return {v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a)};
}

void expectPointNear(QPointF actual, QPointF expected, const std::string &what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6) << what;
}

TEST(RadarGeometryTest, Bearing)
{
    struct Case
    {
        const char *name;
        double targetLat, targetLng, originLat, originLng;
        double expected;
    };
    const std::vector<Case> cases = {
        {"identical points are north", 35.0, 139.0, 35.0, 139.0, 0.0},
        {"north", 1.0, 0.0, 0.0, 0.0, 0.0},
        {"east on the equator", 0.0, 1.0, 0.0, 0.0, 90.0},
        {"south", -1.0, 0.0, 0.0, 0.0, 180.0},
        {"west on the equator", 0.0, -1.0, 0.0, 0.0, 270.0},
        {"north-east", 1.0, 1.0, 0.0, 0.0, 44.99563645534488},
        {"Shinjuku from Tokyo Station", 35.6895, 139.6917, 35.681236, 139.767125, 277.7045155448364},
        {"London from Tokyo Station", 51.5074, -0.1278, 35.681236, 139.767125, 336.3008243726744},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(calculateBearingDegrees(c.targetLat, c.targetLng, c.originLat, c.originLng), c.expected,
                    1e-9)
            << c.name;

    // Just west of north: close to 360 but never 360 itself, and never negative.
    const double nearlyNorth = calculateBearingDegrees(1.0, -1e-9, 0.0, 0.0);
    EXPECT_GT(nearlyNorth, 359.9);
    EXPECT_LT(nearlyNorth, 360.0);
    const double tiny = calculateBearingDegrees(1.0, -1e-300, 0.0, 0.0);
    EXPECT_GE(tiny, 0.0);
    EXPECT_LT(tiny, 360.0);
}

TEST(RadarGeometryTest, RadarPoint)
{
    const QPointF centre(100, 100);
    const double radius = 100;
    struct Case
    {
        const char *name;
        double bearing, meters;
        QPointF expected;
    };
    const std::vector<Case> cases = {
        // Nearer than 300 m: clamped to 0.08 of the scale, 0.08 * 0.92 * 100 = 7.36 px out.
        {"at the base", 0, 0, {100, 100 - 7.36}},
        {"200 m north", 0, 200, {100, 100 - 7.36}},
        {"300 m north", 0, 300, {100, 100 - 7.36}},
        {"half the scale east", 90, 1875, {100 + 46, 100}},
        {"scale south", 180, 3750, {100, 100 + 92}},
        {"10 km west sits where 3750 m does", 270, 10000, {100 - 92, 100}},
        {"north-east", 45, 3750, {100 + 92 / std::numbers::sqrt2, 100 - 92 / std::numbers::sqrt2}},
    };
    for (const Case &c : cases)
        expectPointNear(radarPoint(centre, c.bearing, c.meters, radius), c.expected, c.name);
}

TEST(RadarGeometryTest, LoneCandidatesStayAndShowTheirLabel)
{
    const QPointF centre(180, 180);
    const double radius = 180;
    const QList<Place> candidates = {placeNorth("a", 1000), placeAt("b", 35.6712, 139.7788),
                                     placeNorth("far", 10000)};
    const QList<RadarNode> nodes = buildRadarNodes(base, centre, candidates, std::nullopt, radius);
    ASSERT_EQ(nodes.size(), 3);
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].place, candidates[i]);
        EXPECT_TRUE(nodes[i].showLabel) << i;
    }
    EXPECT_NEAR(nodes[0].distanceMeters, 1000.0, 1e-6);
    expectPointNear(nodes[0].point, {180, 180 - 180 * (1000.0 / 3750.0) * 0.92}, "1 km north");
    // 10 km away: on the outer edge, 0.92 of the radius.
    expectPointNear(nodes[2].point, {180, 180 - 180 * 0.92}, "10 km north");
}

TEST(RadarGeometryTest, CrowdedCandidatesTurnAndPushByTheirCount)
{
    // n candidates at the same spot: each has k = n - 1 others within reach.
    struct Case
    {
        int k;
        double turnDegrees;
        double pushPixels;
    };
    const std::vector<Case> cases = {{1, -18, 16}, {2, 26, 22}, {3, -34, 28}, {4, 42, 34}};
    const QPointF centre(200, 200);
    const double radius = 200;
    for (const Case &c : cases) {
        QList<Place> candidates;
        for (int i = 0; i <= c.k; ++i)
            candidates.append(placeNorth(QString::number(i), 1500));
        const QList<RadarNode> nodes = buildRadarNodes(base, centre, candidates, std::nullopt, radius);
        ASSERT_EQ(nodes.size(), c.k + 1);
        const QPointF initial = radarPoint(centre, 0, 1500, radius);
        const QPointF turned = rotated(initial - centre, c.turnDegrees);
        const double turnedLength = std::hypot(turned.x(), turned.y());
        const QPointF expected = centre + turned + turned / turnedLength * c.pushPixels;
        for (const RadarNode &node : nodes) {
            expectPointNear(node.point, expected, "k = " + std::to_string(c.k));
            EXPECT_FALSE(node.showLabel) << "k = " << c.k;
        }
    }
}

TEST(RadarGeometryTest, TwoCandidatesAtTheBaseStayTogether)
{
    const QPointF centre(100, 100);
    const QList<Place> candidates = {placeAt("a", base.lat(), base.lng()),
                                     placeAt("b", base.lat(), base.lng())};
    const QList<RadarNode> nodes = buildRadarNodes(base, centre, candidates, QString("b"), 100);
    ASSERT_EQ(nodes.size(), 2);
    // Initial point straight above the centre at 7.36 px, turned by -18 degrees and pushed 16 px.
    const QPointF turned = rotated({0, -7.36}, -18);
    const QPointF expected = centre + turned + turned / 7.36 * 16;
    expectPointNear(nodes[0].point, expected, "a");
    expectPointNear(nodes[1].point, expected, "b");
    EXPECT_EQ(nodes[0].distanceMeters, 0.0);
    // Crowded: only the selected one is labelled. A negative turn goes anticlockwise on screen.
    EXPECT_FALSE(nodes[0].showLabel);
    EXPECT_TRUE(nodes[1].showLabel);
    EXPECT_LT(nodes[0].point.x(), centre.x());
}

TEST(RadarGeometryTest, OnlyInitialPointsCountForCrowding)
{
    // Radius 100: overlap within 14 px. Due north at 1000, 1500 and 2000 m the dots sit 24.53, 36.80 and
    // 49.07 px out: a and b are 12.3 px apart, b and c too, a and c 24.5 px. So a and c have k = 1 and b
    // has k = 2, whatever b's move does.
    const QPointF centre(100, 100);
    const double radius = 100;
    const QList<Place> candidates = {placeNorth("a", 1000), placeNorth("b", 1500), placeNorth("c", 2000)};
    const QList<RadarNode> nodes = buildRadarNodes(base, centre, candidates, QString("nothing"), radius);
    ASSERT_EQ(nodes.size(), 3);
    const auto expected = [&](double meters, double turn, double push) {
        const QPointF turned = rotated(radarPoint(centre, 0, meters, radius) - centre, turn);
        return centre + turned + turned / std::hypot(turned.x(), turned.y()) * push;
    };
    expectPointNear(nodes[0].point, expected(1000, -18, 16), "a");
    expectPointNear(nodes[1].point, expected(1500, 26, 22), "b");
    expectPointNear(nodes[2].point, expected(2000, -18, 16), "c");
    // An id that names no candidate selects nothing.
    for (const RadarNode &node : nodes)
        EXPECT_FALSE(node.showLabel);
}

TEST(RadarGeometryTest, OverlapReachIsInclusive)
{
    // Two places due north whose initial points are a hair inside and a hair outside 14 px apart.
    const QPointF centre(100, 100);
    const double radius = 100;
    // 14 px along the radius is 14 / (100 * 0.92) * 3750 m = 570.652 m.
    const double reach = 14.0 / 92.0 * 3750.0;
    for (const auto &[gap, crowded] :
         std::vector<std::pair<double, bool>>{{reach - 0.01, true}, {reach + 0.01, false}}) {
        const QList<Place> candidates = {placeNorth("a", 1000), placeNorth("b", 1000 + gap)};
        const QList<RadarNode> nodes = buildRadarNodes(base, centre, candidates, std::nullopt, radius);
        EXPECT_EQ(nodes[0].showLabel, !crowded) << gap;
        EXPECT_EQ(nodes[1].showLabel, !crowded) << gap;
    }
}

TEST(RadarGeometryTest, ZeroRadiusPushesStraightUp)
{
    // Everything collapses onto the centre: |v'| = 0, so the push goes up (0, -1).
    const QPointF centre(50, 50);
    const QList<Place> candidates = {placeNorth("a", 100), placeNorth("b", 2000)};
    const QList<RadarNode> nodes = buildRadarNodes(base, centre, candidates, std::nullopt, 0);
    ASSERT_EQ(nodes.size(), 2);
    expectPointNear(nodes[0].point, {50, 50 - 16}, "a");
    expectPointNear(nodes[1].point, {50, 50 - 16}, "b");
}

TEST(RadarGeometryTest, NoCandidatesNoNodes)
{
    EXPECT_TRUE(buildRadarNodes(base, {100, 100}, {}, std::nullopt, 100).isEmpty());
}

} // namespace
} // namespace noonstride
