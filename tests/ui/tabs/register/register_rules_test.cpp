// The Register tab's pure decisions: the tags and texts of its tiles, the empty state's first line, and
// the place recorded from a building candidate.
#include "controller_harness.h"
#include "rules/distance_calculator.h"
#include "ui/tabs/register/register_rules.h"

#include <gtest/gtest.h>

namespace noonstride::test {
namespace {

// Fills in only the fields the caller left empty, with a Yahoo shop's id, provider, place id and
// name. Coordinates are replaced only when both are exactly 0.0. For example, shop({.provider =
// "mock"}) keeps "mock" and gets the default id and coordinates.
Place shop(Place::Fields extra = {})
{
    extra.id = extra.id.isEmpty() ? QStringLiteral("yahoo-hK9s2YcR4kZ") : extra.id;
    extra.provider = extra.provider.isEmpty() ? QStringLiteral("yahoo") : extra.provider;
    extra.providerPlaceId =
        extra.providerPlaceId.isEmpty() ? QStringLiteral("hK9s2YcR4kZ") : extra.providerPlaceId;
    extra.name = extra.name.isEmpty() ? QStringLiteral("スパイスカレー 新宿センター") : extra.name;
    if (extra.lat == 0.0 && extra.lng == 0.0) {
        extra.lat = 35.6921;
        extra.lng = 139.6924;
    }
    return Place(std::move(extra));
}

// The halfway cases fix the rounding: 99.5 becomes 100 while 99.4 becomes 99, and 1234.5 becomes
// 1235. The 0.0 case still produces a tag.
TEST(RegisterRulesTest, DistanceTagRoundsHalvesAwayFromZero)
{
    const struct
    {
        double meters;
        const char *tag;
    } cases[] = {{99.5, "100m from base"},
                 {99.4, "99m from base"},
                 {0.0, "0m from base"},
                 {1234.5, "1235m from base"}};
    for (const auto &c : cases)
        EXPECT_EQ(distanceFromBaseTag(c.meters), QString::fromUtf8(c.tag)) << c.meters;
}

TEST(RegisterRulesTest, CandidateTagsInTheirOrder)
{
    const BaseLocation base = officeBase();
    const Place full = shop({.address = QStringLiteral("東京都新宿区西新宿1-25-1"),
                             .buildingName = QStringLiteral("新宿センタービル"),
                             .floorLabel = QStringLiteral("3"),
                             .category = QStringLiteral("カレー")});
    // The distance comes from the same calculator the rules use, so the cases do not hard-code
    // metres.
    const QString distance =
        distanceFromBaseTag(calculateDistanceMeters(full.lat(), full.lng(), base.lat(), base.lng()));
    // Tags come in this order: provider in upper case, building, floor, category, then distance.
    // Without a base the distance tag is dropped. The mock case has no building, floor or
    // category, so it keeps only "MOCK".
    const struct
    {
        const char *name;
        Place place;
        std::optional<BaseLocation> base;
        QStringList tags;
    } cases[] = {
        {"everything",
         full,
         base,
         {QStringLiteral("YAHOO"), QStringLiteral("新宿センタービル"), QStringLiteral("3"),
          QStringLiteral("カレー"), distance}},
        {"no base, no distance",
         full,
         std::nullopt,
         {QStringLiteral("YAHOO"), QStringLiteral("新宿センタービル"), QStringLiteral("3"),
          QStringLiteral("カレー")}},
        {"empty texts are left out",
         shop({.provider = QStringLiteral("mock")}),
         std::nullopt,
         {QStringLiteral("MOCK")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(candidateTags(c.place, c.base), c.tags) << c.name;
}

TEST(RegisterRulesTest, CandidateTileSelectionAndDebugTools)
{
    // The Yahoo place carries a raw payload. Debug tools show only when debug is on and the
    // provider is Yahoo, and then with eight lines.
    const Place yahoo =
        shop({.rawPayload = QStringLiteral(R"({"Property":{"PlaceInfo":{"FloorName":"3F"}}})")});
    const Place mock = shop({.id = QStringLiteral("mock-1"), .provider = QStringLiteral("mock")});
    const struct
    {
        const char *name;
        Place place;
        bool debug;
        QString selectedId;
        bool selected;
        bool showsDebug;
    } cases[] = {
        {"selected by id", yahoo, false, yahoo.id(), true, false},
        {"another id", yahoo, false, QStringLiteral("yahoo-other"), false, false},
        {"nothing selected", yahoo, false, QString(), false, false},
        {"debug on a Yahoo candidate", yahoo, true, QString(), false, true},
        {"debug on a mock candidate", mock, true, mock.id(), true, false},
    };
    for (const auto &c : cases) {
        const PlaceTile tile = candidateTile(c.place, std::nullopt, c.debug, c.selectedId);
        EXPECT_EQ(tile.isSelected, c.selected) << c.name;
        EXPECT_EQ(tile.showsDebug, c.showsDebug) << c.name;
        EXPECT_EQ(tile.debugLines.size(), c.showsDebug ? 8 : 0) << c.name;
        EXPECT_EQ(tile.title, c.place.name()) << c.name;
    }
}

TEST(RegisterRulesTest, BuildingTileNamesTheBuildingAndTheShop)
{
    const struct
    {
        const char *name;
        Place candidate;
        QString title;
        // The title is the building name when one is set, otherwise the candidate's name. Tags
        // start with "BUILDING", followed by floor and category only when present.
        QStringList tags;
    } cases[] = {
        {"building name",
         shop({.name = QStringLiteral("新宿センタービル"),
               .buildingName = QStringLiteral("新宿センタービル本館"),
               .floorLabel = QStringLiteral("B1"),
               .category = QStringLiteral("BaseLocation")}),
         QStringLiteral("新宿センタービル本館"),
         {QStringLiteral("BUILDING"), QStringLiteral("B1"), QStringLiteral("BaseLocation")}},
        {"no building name: its name",
         shop({.name = QStringLiteral("新宿三井ビル")}),
         QStringLiteral("新宿三井ビル"),
         {QStringLiteral("BUILDING")}},
    };
    for (const auto &c : cases) {
        // The note quotes the query trimmed of its outer spaces: "  麺屋 翔  " becomes 「麺屋 翔」.
        const PlaceTile tile = buildingTile(c.candidate, QStringLiteral("  麺屋 翔  "));
        EXPECT_EQ(tile.title, c.title) << c.name;
        EXPECT_EQ(tile.tags, c.tags) << c.name;
        EXPECT_EQ(tile.note,
                  QStringLiteral("店舗名は「麺屋 翔」を使い、建物名・座標・階数候補を引き継いで記録します。"))
            << c.name;
    }
}

TEST(RegisterRulesTest, PlaceFromABuildingCandidate)
{
    const Place candidate = shop({.id = QStringLiteral("base-新宿センタービル"),
                                  .providerPlaceId = QStringLiteral("base-新宿センタービル"),
                                  .name = QStringLiteral("新宿センタービル"),
                                  .address = QStringLiteral("東京都新宿区西新宿1-25-1"),
                                  .floorLabel = QStringLiteral("3F"),
                                  .floorNumber = 3,
                                  .entranceFloorLabel = QStringLiteral("1F"),
                                  .entranceFloorNumber = 1,
                                  .hasElevator = false,
                                  .elevatorRideCount = 2,
                                  .category = QStringLiteral("BaseLocation"),
                                  .rawPayload = QStringLiteral(R"({"source":"base_location_group"})")});
    // The ids gain a "manual-building-" prefix, and the name is the query trimmed of its space and
    // tab. Coordinates, address, floor and raw payload carry over. Entrance floor, ride count and
    // category are cleared, and hasElevator becomes true although the candidate says false.
    const Place expected({
        .id = QStringLiteral("manual-building-base-新宿センタービル"),
        .provider = QStringLiteral("yahoo"),
        .providerPlaceId = QStringLiteral("manual-building-base-新宿センタービル"),
        .name = QStringLiteral("麺屋 翔"),
        .lat = candidate.lat(),
        .lng = candidate.lng(),
        .address = QStringLiteral("東京都新宿区西新宿1-25-1"),
        // Without a building name the candidate's name stands for the building.
        .buildingName = QStringLiteral("新宿センタービル"),
        .floorLabel = QStringLiteral("3F"),
        .floorNumber = 3,
        .entranceFloorLabel = QString(),
        .entranceFloorNumber = std::nullopt,
        .hasElevator = true,
        .elevatorRideCount = std::nullopt,
        .category = QString(),
        .rawPayload = QStringLiteral(R"({"source":"base_location_group"})"),
    });
    EXPECT_EQ(buildPlaceFromBuildingCandidate(candidate, QStringLiteral(" 麺屋 翔\t")), expected);

    // No query: the candidate's own name.
    EXPECT_EQ(buildPlaceFromBuildingCandidate(candidate, QStringLiteral("  ")).name(),
              QStringLiteral("新宿センタービル"));
    EXPECT_EQ(buildPlaceFromBuildingCandidate(candidate, QString()).name(),
              QStringLiteral("新宿センタービル"));
}

TEST(RegisterRulesTest, EmptyStateFirstLine)
{
    // A null or blank query gives the "no results yet" line. Any other query is trimmed and quoted
    // in the "nothing found" line.
    EXPECT_EQ(emptyCandidatesText(QString()), QStringLiteral("検索結果はまだありません。"));
    EXPECT_EQ(emptyCandidatesText(QStringLiteral(" ")), QStringLiteral("検索結果はまだありません。"));
    EXPECT_EQ(emptyCandidatesText(QStringLiteral(" 麺屋 翔 ")),
              QStringLiteral("「麺屋 翔」の店舗候補は見つかりませんでした。"));
}

} // namespace
} // namespace noonstride::test
