/*
 * Tests CandidateRadarModel, a list model that takes a base location, candidate places as variant
 * maps, an area size and an optional selected id, and exposes one row per radar node. Each test
 * places candidates at known distances and bearings from a fixed base, feeds them through the
 * model's setters, and compares rows and roles with buildRadarNodes run directly on the same
 * inputs. The model must have no rows until both a readable base and candidates are set. It must
 * skip unreadable candidates while still reporting each row's index in the list it was given. A
 * selection or size change must signal dataChanged for only the rows it alters, while new
 * candidates reset the model.
 */
#include "ui/common/place_variant.h"
#include "ui/radar/candidate_radar_model.h"
#include "ui/radar/radar_layout.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace noonstride {
namespace {

// Mean Earth radius, used only to turn metre offsets into degree offsets in placeAround.
constexpr double earthRadiusMeters = 6371000.0;
const BaseLocation base(BaseLocation::Fields{
    .id = "base", .name = "Office", .lat = 35.681236, .lng = 139.767125});

// A place `meters` from the base in the direction `bearing` (degrees clockwise from north), close enough
// for a flat offset.
Place placeAround(const QString &id, double meters, double bearing)
{
    // The bearing in radians; its cosine gives the north part and its sine the east part, so a
    // bearing of 90 moves only the longitude.
    const double a = bearing * std::numbers::pi / 180.0;
    const double dLat = meters * std::cos(a) / earthRadiusMeters * 180.0 / std::numbers::pi;
    // A degree of longitude shrinks with the cosine of the latitude, so the east offset is divided
    // by the radius of the parallel at the base (about 0.81 of the Earth radius at 35.68°).
    const double dLng = meters * std::sin(a) /
                        (earthRadiusMeters * std::cos(base.lat() * std::numbers::pi / 180.0)) * 180.0 /
                        std::numbers::pi;
    return Place(Place::Fields{.id = id,
                               .provider = "mock",
                               .providerPlaceId = id,
                               .name = "Place " + id,
                               .lat = base.lat() + dLat,
                               .lng = base.lng() + dLng});
}

QVariantList variants(const QList<Place> &places)
{
    QVariantList list;
    for (const Place &place : places)
        list.append(placeToVariantMap(place));
    return list;
}

// Reads role r of one row through the model's own data(), as a view would.
QVariant role(const CandidateRadarModel &model, int row, CandidateRadarModel::Role r)
{
    return model.data(model.index(row), r);
}

class CandidateRadarModelTest : public ::testing::Test
{
protected:
    // Two crowded places north-east, one alone to the south-west.
    const QList<Place> places = {placeAround("a", 200, 45), placeAround("b", 220, 50),
                                 placeAround("c", 2000, 225)};
    // A fresh model for every test, so each test chooses its own setter order.
    CandidateRadarModel model;
};

// Content needs both a base and candidates, whichever arrives first, and rowCount follows
// hasContent.
TEST_F(CandidateRadarModelTest, EmptyWithoutBaseOrCandidates)
{
    model.setAreaSize({900, 360});
    EXPECT_FALSE(model.hasContent());
    model.setCandidates(variants(places));
    EXPECT_FALSE(model.hasContent()) << "no base";
    EXPECT_EQ(model.rowCount(), 0);
    model.setBaseLocation(baseLocationToVariantMap(base));
    EXPECT_TRUE(model.hasContent());
    EXPECT_EQ(model.rowCount(), 3);
    model.setCandidates(QVariantList());
    EXPECT_FALSE(model.hasContent()) << "no candidates";
    EXPECT_EQ(model.rowCount(), 0);
    model.setCandidates(variants(places));
    // A null variant clears the base just as an empty list clears the candidates.
    model.setBaseLocation(QVariant::fromValue(nullptr));
    EXPECT_FALSE(model.hasContent()) << "base set back to null";
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(CandidateRadarModelTest, RowsAreTheNodesOfTheSquare)
{
    model.setBaseLocation(baseLocationToVariantMap(base));
    model.setCandidates(variants(places));
    model.setSelectedPlaceId(QString("a"));
    model.setAreaSize({900, 360});
    // The square takes the short side and is centred on the long one: 900×360 gives side 360 at x
    // = (900 − 360) / 2 = 270.
    EXPECT_EQ(model.square(), QRectF(270, 0, 360, 360));
    EXPECT_EQ(model.headerTitle(), "Tracking Place a");

    // Nodes are in the square's own coordinates: centre (180, 180) and radius 180, half the side.
    const QList<RadarNode> expected = buildRadarNodes(base, {180, 180}, places, QString("a"), 180);
    ASSERT_EQ(model.rowCount(), expected.size());
    EXPECT_EQ(model.nodes(), expected);
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        const RadarNode &node = expected[row];
        const bool selected = node.place.id() == "a";
        EXPECT_EQ(role(model, row, CandidateRadarModel::CandidateIndexRole).toInt(), row);
        EXPECT_EQ(role(model, row, CandidateRadarModel::PlaceRole).toMap(), placeToVariantMap(node.place));
        EXPECT_EQ(role(model, row, CandidateRadarModel::PointRole).toPointF(), node.point);
        // The blip rectangle's top-left sits 28 up and left of the node point.
        EXPECT_EQ(role(model, row, CandidateRadarModel::BlipXRole).toDouble(), node.point.x() - 28);
        EXPECT_EQ(role(model, row, CandidateRadarModel::BlipYRole).toDouble(), node.point.y() - 28);
        EXPECT_EQ(role(model, row, CandidateRadarModel::DistanceMetersRole).toDouble(), node.distanceMeters);
        EXPECT_EQ(role(model, row, CandidateRadarModel::DistanceTextRole).toString(),
                  formatDistanceMeters(node.distanceMeters));
        EXPECT_EQ(role(model, row, CandidateRadarModel::IsSelectedRole).toBool(), selected);
        // A label shows when its place is selected or when the layout marks it free to show.
        EXPECT_EQ(role(model, row, CandidateRadarModel::ShowLabelRole).toBool(), selected || node.showLabel);
        EXPECT_EQ(role(model, row, CandidateRadarModel::DotColorRole).value<QColor>(),
                  radarBlipDotStyle(selected).color);
    }
    // The crowded pair shows only the selected one's label; the lone place shows its own.
    EXPECT_TRUE(role(model, 0, CandidateRadarModel::ShowLabelRole).toBool());
    // Row 1 is "b", crowded by the selected "a", so it loses its label.
    EXPECT_FALSE(role(model, 1, CandidateRadarModel::ShowLabelRole).toBool());
    EXPECT_TRUE(role(model, 2, CandidateRadarModel::ShowLabelRole).toBool());
}

TEST_F(CandidateRadarModelTest, UnreadableCandidatesAreLeftOutAndKeepTheOthersIndexes)
{
    model.setBaseLocation(baseLocationToVariantMap(base));
    model.setAreaSize({320, 320});
    QVariantList list = variants(places);
    // After both inserts the list reads "not a place", a, broken, b, c, so the readable places
    // keep indexes 1, 3 and 4.
    list.insert(1, QVariantMap{{"id", "broken"}, {"name", "No coordinates"}});
    list.insert(0, QString("not a place"));
    model.setCandidates(list);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(role(model, 0, CandidateRadarModel::CandidateIndexRole).toInt(), 1);
    EXPECT_EQ(role(model, 1, CandidateRadarModel::CandidateIndexRole).toInt(), 3);
    EXPECT_EQ(role(model, 2, CandidateRadarModel::CandidateIndexRole).toInt(), 4);
    // A 320×320 area is already square, so its centre is (160, 160) with radius 160, and nothing
    // is selected.
    EXPECT_EQ(model.nodes(), buildRadarNodes(base, {160, 160}, places, std::nullopt, 160));

    // A base that cannot be read is no base.
    model.setBaseLocation(QVariantMap{{"id", "b"}, {"name", "No coordinates"}});
    // A map without coordinates is rejected like a missing base, taking all rows away.
    EXPECT_FALSE(model.hasContent());
}

// The rows a batch of dataChanged signals covered.
QList<int> announcedRows(QSignalSpy &changes)
{
    // Each dataChanged signal carries its top-left and bottom-right indexes; every row between
    // them, inclusive, counts as announced.
    QList<int> rows;
    for (const QList<QVariant> &signal : std::as_const(changes)) {
        for (int row = signal[0].toModelIndex().row(); row <= signal[1].toModelIndex().row(); ++row)
            rows.append(row);
    }
    // Clearing the spy leaves the next call with only the signals sent after this one.
    changes.clear();
    return rows;
}

TEST_F(CandidateRadarModelTest, SelectionKeepsTheRowsSoThatDotsCanAnimate)
{
    model.setBaseLocation(baseLocationToVariantMap(base));
    model.setCandidates(variants(places));
    model.setAreaSize({400, 300});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // Only the rows whose dot or label reads differently are announced: a selection touches the row it
    // leaves and the row it picks, not every dot.
    const struct
    {
        // Traced in order: b announces row 1, c announces row 1 (left) and row 2 (picked), c again
        // announces nothing, an unknown id announces only row 2, and null or an invalid variant,
        // with nothing selected, announce nothing.
        QVariant selected;
        QList<int> announced;
    } steps[] = {{QVariant(QString("b")), {1}},      {QVariant(QString("c")), {1, 2}},
                 {QVariant(QString("c")), {}},       {QVariant(QString("nope")), {2}},
                 {QVariant::fromValue(nullptr), {}}, {QVariant(), {}}};
    for (const auto &step : steps) {
        model.setSelectedPlaceId(step.selected);
        // Only a string variant equal to "b" selects row 1; null and invalid variants select
        // nothing.
        const bool selectsB =
            step.selected.metaType().id() == QMetaType::QString && step.selected.toString() == "b";
        EXPECT_EQ(role(model, 1, CandidateRadarModel::IsSelectedRole).toBool(), selectsB)
            << step.selected.toString().toStdString();
        EXPECT_EQ(role(model, 1, CandidateRadarModel::ShowLabelRole).toBool(), selectsB);
        // A selected dot is 18 across, the others 12.
        EXPECT_EQ(role(model, 1, CandidateRadarModel::DotDiameterRole).toDouble(), selectsB ? 18 : 12);
        // A known id names its place; anything else shows the fixed prompt.
        EXPECT_EQ(model.headerTitle(),
                  selectsB ? "Tracking Place b"
                           : (step.selected.toString() == "c" ? "Tracking Place c" : "候補をタップして追跡"));
        EXPECT_EQ(announcedRows(changes), step.announced) << step.selected.toString().toStdString();
    }
    // A new size moves every dot.
    model.setAreaSize({500, 400});
    // Resizing moves every dot, so all three rows are announced in one pass, without a reset.
    EXPECT_EQ(announcedRows(changes), (QList<int>{0, 1, 2}));
    EXPECT_EQ(resets.count(), 0);

    // New candidates change the row set, which takes exactly one reset rather than dataChanged.
    model.setCandidates(variants(places.mid(0, 2)));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
}

} // namespace
} // namespace noonstride
