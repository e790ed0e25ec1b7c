/*
 * Tests the radar's presentation helpers: distance text, the fitted square, the header and range
 * caption, the legend and dot styles, blip placement, labels and gradient stops. It then paints
 * RadarPainter and RadarDot into QImages and samples pixel alpha. The pure helpers are checked
 * against tables of cases. The painters are checked at chosen points, so those checks depend on
 * the backdrop's rings and cross, on the beam angles and on the dot's radius plus its glow. The
 * legend colours must equal the colours the dot styles return.
 */
#include "ui/radar/radar_layout.h"
#include "ui/radar/radar_painter.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace noonstride {
namespace {

// Sets only id and name, which is all the header and selection helpers read here.
Place place(const QString &id, const QString &name)
{
    return Place(Place::Fields{.id = id, .name = name});
}

TEST(RadarLayoutTest, DistanceText)
{
    // Rounds to whole metres with halves going up (0.5 to 1, 2.5 to 3, 411.5 to 412), and stays in
    // metres even at ten thousand kilometres.
    const std::vector<std::pair<double, QString>> cases = {
        {411.5, "412m"}, {411.4, "411m"}, {411.49999, "411m"}, {0.0, "0m"},         {0.4, "0m"},
        {0.5, "1m"},     {2.5, "3m"},     {3749.6, "3750m"},   {12345.5, "12346m"}, {1e7, "10000000m"},
    };
    for (const auto &[meters, expected] : cases)
        EXPECT_EQ(formatDistanceMeters(meters), expected) << meters;
}

TEST(RadarLayoutTest, SquareIsTheLargestThatFitsCentred)
{
    struct Case
    {
        QSizeF available;
        QRectF expected;
    };
    // The side is the smaller dimension, and the square is centred along the longer one. For
    // 301x200 the side is 200 and x = (301 - 200) / 2 = 50.5. A 0x0 area gives an empty rect.
    const std::vector<Case> cases = {
        {{900, 360}, {270, 0, 360, 360}}, // wide and low: as high as the area, centred across
        {{300, 420}, {0, 60, 300, 300}},  // narrow and tall: as wide as the area, centred down
        {{320, 320}, {0, 0, 320, 320}},   {{301, 200}, {50.5, 0, 200, 200}}, {{0, 0}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(radarSquare(c.available), c.expected) << c.available.width() << "x" << c.available.height();
}

TEST(RadarLayoutTest, HeaderTracksTheFirstCandidateWithTheSelectedId)
{
    const QList<Place> candidates = {place("a", "Alpha"), place("b", "Bravo"), place("b", "Second Bravo")};
    struct Case
    {
        const char *name;
        std::optional<QString> selected;
        QString expected;
    };
    // Only an id matching a candidate gives "Tracking" plus that candidate's name. Every other
    // case falls back to the same prompt text.
    const std::vector<Case> cases = {
        {"nothing selected", std::nullopt, "候補をタップして追跡"},
        {"selected", QString("a"), "Tracking Alpha"},
        {"the first of two with the id", QString("b"), "Tracking Bravo"},
        {"an id that names no candidate", QString("zzz"), "候補をタップして追跡"},
        {"an empty id", QString(""), "候補をタップして追跡"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(radarHeaderTitle(candidates, c.selected), c.expected) << c.name;
    // An empty candidate list also falls back, even when an id is selected.
    EXPECT_EQ(radarHeaderTitle({}, QString("a")), "候補をタップして追跡");
    EXPECT_EQ(radarRangeCaption(), "5 km radius");
}

TEST(RadarLayoutTest, LegendNamesTheThreeKindsInTheirColours)
{
    const QList<RadarLegendEntry> expected = {
        {"Base", QColor(0xB4, 0xFF, 0xF0)},
        {"Candidate", QColor(0x4A, 0xDE, 0x80)},
        {"Selected", QColor(0xF9, 0x73, 0x16)},
    };
    // The order is base, candidate, selected, and each colour must match the dot style drawn for
    // that kind.
    EXPECT_EQ(radarLegendEntries(), expected);
    EXPECT_EQ(radarBaseDotStyle().color, expected[0].color);
    EXPECT_EQ(radarBlipDotStyle(false).color, expected[1].color);
    EXPECT_EQ(radarBlipDotStyle(true).color, expected[2].color);
}

TEST(RadarLayoutTest, BlipsAndTheirLabels)
{
    // The top-left corner is 28 px up and left of the point: (100, 40) gives (72, 12).
    EXPECT_EQ(radarBlipTopLeft({100, 40}), QPointF(72, 12));
    // Selected blips are larger than plain ones, 18 against 12 in the first value, and use the
    // orange legend colour.
    EXPECT_EQ(radarBlipDotStyle(true), (RadarDotStyle{18, 20, QColor(0xF9, 0x73, 0x16)}));
    EXPECT_EQ(radarBlipDotStyle(false), (RadarDotStyle{12, 12, QColor(0x4A, 0xDE, 0x80)}));
    EXPECT_EQ(radarBaseDotStyle().diameter, 18);

    const Place a = place("a", "Alpha");
    EXPECT_TRUE(isRadarPlaceSelected(a, QString("a")));
    EXPECT_FALSE(isRadarPlaceSelected(a, QString("b")));
    EXPECT_FALSE(isRadarPlaceSelected(a, std::nullopt));
    // An empty id with nothing selected does not count as selected.
    EXPECT_FALSE(isRadarPlaceSelected(place("", "Nameless"), std::nullopt));

    struct Case
    {
        bool nodeShowsLabel;
        bool selected;
        bool expected;
    };
    // Expects a label whenever the node allows one or the place is selected, which is a logical OR
    // over all four combinations.
    for (const Case &c : std::vector<Case>{
             {false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}}) {
        const RadarNode node{a, 10.0, {0, 0}, c.nodeShowsLabel};
        EXPECT_EQ(radarBlipShowsLabel(node, c.selected), c.expected) << c.nodeShowsLabel << c.selected;
    }
}

TEST(RadarLayoutTest, DotGlowFadesFromTheDotsEdge)
{
    const RadarDotStyle style = radarBlipDotStyle(true);
    const QGradientStops stops = radarDotStops(style);
    // The dot's radius is 9 (diameter 18), and with a glow of 20 the outer radius is 29. Stops are
    // measured over that radius, so the edge of the dot sits at 9/29.
    const double edge = 9.0 / 29.0;
    // Needs at least a solid centre, a solid edge, the start of the glow and a transparent end.
    ASSERT_GE(stops.size(), 4);
    EXPECT_EQ(stops.front(), QGradientStop(0.0, style.color));
    EXPECT_EQ(stops[1], QGradientStop(edge, style.color));
    // The glow starts right at the dot's edge, at about radarGlowOpacity alpha.
    EXPECT_NEAR(stops[2].first, edge, 1e-5);
    EXPECT_NEAR(stops[2].second.alphaF(), radarGlowOpacity, 0.01);
    EXPECT_EQ(stops.back().first, 1.0);
    EXPECT_EQ(stops.back().second.alpha(), 0);
    // Positions never go back and alpha never rises, so the fade runs one way, outwards.
    for (qsizetype i = 1; i < stops.size(); ++i) {
        EXPECT_GE(stops[i].first, stops[i - 1].first) << i;
        EXPECT_LE(stops[i].second.alphaF(), stops[i - 1].second.alphaF()) << i;
    }
}

TEST(RadarLayoutTest, BackdropGeometry)
{
    // For a 360 square, the centre is the middle, the radius is half the side, the rings sit at
    // quarters of the radius, and the cross spans the whole square.
    const RadarBackdrop backdrop = radarBackdrop({360, 360});
    EXPECT_EQ(backdrop.centre, QPointF(180, 180));
    EXPECT_EQ(backdrop.radius, 180);
    EXPECT_EQ(backdrop.ringRadii, (std::array<double, 4>{45, 90, 135, 180}));
    EXPECT_EQ(backdrop.vertical, QLineF(180, 0, 180, 360));
    EXPECT_EQ(backdrop.horizontal, QLineF(0, 180, 360, 180));
}

TEST(RadarLayoutTest, BeamStopsRunClockwiseFromEast)
{
    const QList<RadarBeamStop> stops = radarBeamStops();
    // Each pair is a turn position and an intensity. The peak is at 0.08 of a turn and the beam
    // has faded out by 0.22.
    const QList<RadarBeamStop> expected = {{0.0, 0.0}, {0.08, 1.0}, {0.16, 0.25}, {0.22, 0.0}, {1.0, 0.0}};
    EXPECT_EQ(stops, expected);

    const QColor peak(10, 200, 100, 200);
    const QGradientStops gradient = radarBeamGradientStops(stops, peak);
    ASSERT_EQ(gradient.size(), 5);
    // Positions are 1 - p in reverse order (0.22 becomes 0.78, 0.16 becomes 0.84, 0.08 becomes
    // 0.92). Alpha is intensity times the peak's 200, so 0.25 gives 50.
    const std::vector<std::pair<double, int>> mirrored = {
        {0.0, 0}, {0.78, 0}, {0.84, 50}, {0.92, 200}, {1.0, 0}};
    for (qsizetype i = 0; i < gradient.size(); ++i) {
        EXPECT_NEAR(gradient[i].first, mirrored[size_t(i)].first, 1e-12) << i;
        EXPECT_EQ(gradient[i].second.alpha(), mirrored[size_t(i)].second) << i;
        // Only alpha changes along the gradient, while the colour stays the peak's RGB.
        EXPECT_EQ(gradient[i].second.rgb(), peak.rgb()) << i;
    }
}

// The painted background: the beam lies between east and nearly south on screen, and nowhere else.
TEST(RadarLayoutTest, PainterDrawsTheStillBeamClockwiseFromEast)
{
    RadarPainter painter;
    painter.setSize({400, 400});
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    // Starting fully transparent means any alpha above 0 was painted.
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        painter.paint(&p);
    }
    // Alpha at `degrees` clockwise from east (y grows downwards), 0.6 of the radius out, off the rings.
    const auto alphaAt = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180.0;
        return image
            .pixelColor(
                QPoint(int(std::lround(200 + std::cos(a) * 120)), int(std::lround(200 + std::sin(a) * 120))))
            .alpha();
    };
    // 0.08 of a turn is 28.8 degrees, the brightest part of the beam.
    const int brightest = alphaAt(0.08 * 360);
    EXPECT_GT(brightest, 80);
    EXPECT_GT(alphaAt(0.12 * 360), 0);
    EXPECT_LT(alphaAt(0.16 * 360), brightest);
    // -28.8 degrees mirrors the peak on the other side of east. From 100 degrees on it lies past
    // the beam's end at 0.22 of a turn (79.2 degrees).
    for (double degrees : {-28.8, -60.0, 100.0, 135.0, 200.0, 260.0, 300.0})
        EXPECT_EQ(alphaAt(degrees), 0) << degrees;

    // The rings, 1.2 pixels wide at radii 50, 100, 150 and 200, sampled up and to the right (3-4-5
    // triangles land on whole pixels), and the cross through the centre.
    for (int radius : {50, 100, 150, 200})
        EXPECT_GT(image.pixelColor(200 + radius * 3 / 5, 200 - radius * 4 / 5).alpha(), 0) << radius;
    EXPECT_GT(image.pixelColor(200, 20).alpha(), 0);  // vertical line
    EXPECT_GT(image.pixelColor(20, 200).alpha(), 0);  // horizontal line
    EXPECT_EQ(image.pixelColor(20, 20).alpha(), 0);   // a corner outside the disc
    EXPECT_EQ(image.pixelColor(130, 120).alpha(), 0); // between the rings, away from the lines and the beam
}

TEST(RadarLayoutTest, DotIsSolidInsideAndGlowsAround)
{
    RadarDot dot;
    dot.setDiameter(18);
    dot.setGlowRadius(20);
    dot.setColor(QColor(0xF9, 0x73, 0x16));
    // 18 + 2 * 20 = 58, the dot and its glow on both sides.
    EXPECT_EQ(dot.implicitWidth(), 58);
    EXPECT_EQ(dot.implicitHeight(), 58);
    dot.setSize({58, 58});
    QImage image(58, 58, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        dot.paint(&p);
    }
    // The centre and a point 7 px out both lie within the radius of 9, so they show the exact
    // colour.
    EXPECT_EQ(image.pixelColor(29, 29), QColor(0xF9, 0x73, 0x16));
    EXPECT_EQ(image.pixelColor(29 + 7, 29), QColor(0xF9, 0x73, 0x16));
    // 12 and 24 px out lie in the glow, between radii 9 and 29, and the nearer point must be
    // brighter.
    const int nearGlow = image.pixelColor(29 + 12, 29).alpha();
    const int farGlow = image.pixelColor(29 + 24, 29).alpha();
    EXPECT_GT(nearGlow, farGlow);
    EXPECT_GT(farGlow, 0);
    // The glow never exceeds radarGlowOpacity. The +1 allows for rounding to 8-bit alpha.
    EXPECT_LE(nearGlow, 255 * radarGlowOpacity + 1);
    // (1, 1) is about 39.6 px from the centre, beyond the outer radius of 29.
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
}

} // namespace
} // namespace noonstride
