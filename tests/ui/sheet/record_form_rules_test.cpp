// The record sheet's pure rules: coordinates as the fields show them, what is missing, and the place and
// record input built from the fields.
#include "controller_harness.h"
#include "ui/sheet/record_form_rules.h"

#include <gtest/gtest.h>

namespace noonstride::test {
namespace {

// Fills the two fields every case needs but rarely names: a time limit of "60" and a fixed visit
// time, which RecordInputFromTheFields later expects back as localTime(5, 12, 30). The check is
// isNull rather than isEmpty, so a case that passes QStringLiteral("") keeps its empty time limit;
// "everything missing" relies on that to get 制限時間.
RecordFields typed(RecordFields fields = {})
{
    if (fields.timeLimit.isNull())
        fields.timeLimit = QStringLiteral("60");
    // Only an invalid visit time is replaced, so a case can still pin its own.
    if (!fields.visitedAt.isValid())
        fields.visitedAt = localTime(5, 12, 30);
    return fields;
}

// coordinateFieldText must give text that parses back to the same double: always at least one
// fractional digit ("139.0", "0.0"), never an exponent (1e-7 becomes "0.0000001"), and no padding
// digits beyond what the value needs (35.68968 stays five places). NaN gives an empty field rather
// than "nan".
TEST(RecordFormRulesTest, CoordinatesReadBackToTheSameNumber)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {{139.0, "139.0"}, {35.6914, "35.6914"}, {-0.5, "-0.5"},
                 {0.0, "0.0"},     {1e-7, "0.0000001"},  {35.68968, "35.68968"}};
    // The case's text is streamed on failure so the failing value is named.
    for (const auto &c : cases)
        EXPECT_EQ(coordinateFieldText(c.value), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(coordinateFieldText(std::numeric_limits<double>::quiet_NaN()), QString());
}

// Labels come in a fixed order, name (店舗名), then position (位置), then time limit (制限時間), and
// position is listed once whether one or both coordinates are missing or unreadable. The cases
// also pin what counts as filled: a name of only an ASCII space and an ideographic space is blank;
// latitude 200 passes because only parsing is checked, not range; full-width digits and a
// full-width point are read; the time limit must be a whole number, so "12.5" fails while "0" and
// "-15" pass.
TEST(RecordFormRulesTest, MissingLabelsInTheirOrder)
{
    const struct
    {
        const char *name;
        RecordFields fields;
        QStringList missing;
    } cases[] = {
        {"nothing typed", typed(), {QStringLiteral("店舗名"), QStringLiteral("位置")}},
        {"all typed",
         typed({.name = QStringLiteral("麺屋 翔"),
                .latitude = QStringLiteral("35.69"),
                .longitude = QStringLiteral("139.7")}),
         {}},
        {"blank name",
         typed({.name = QStringLiteral(" \u3000"),
                .latitude = QStringLiteral("1"),
                .longitude = QStringLiteral("2")}),
         {QStringLiteral("店舗名")}},
        {"position once for both",
         typed(
             {.name = QStringLiteral("a"), .latitude = QStringLiteral("x"), .longitude = QStringLiteral("")}),
         {QStringLiteral("位置")}},
        {"longitude only",
         typed({.name = QStringLiteral("a"), .latitude = QStringLiteral("1")}),
         {QStringLiteral("位置")}},
        {"latitude 200 is a number",
         typed({.name = QStringLiteral("a"),
                .latitude = QStringLiteral("200"),
                .longitude = QStringLiteral("2")}),
         {}},
        {"full-width digits",
         typed({.name = QStringLiteral("a"),
                .latitude = QStringLiteral("３５．６"),
                .longitude = QStringLiteral("１３９"),
                .timeLimit = QStringLiteral("６０")}),
         {}},
        {"time limit 12.5",
         typed({.name = QStringLiteral("a"),
                .latitude = QStringLiteral("1"),
                .longitude = QStringLiteral("2"),
                .timeLimit = QStringLiteral("12.5")}),
         {QStringLiteral("制限時間")}},
        {"time limit 0",
         typed({.name = QStringLiteral("a"),
                .latitude = QStringLiteral("1"),
                .longitude = QStringLiteral("2"),
                .timeLimit = QStringLiteral("0")}),
         {}},
        {"negative time limit",
         typed({.name = QStringLiteral("a"),
                .latitude = QStringLiteral("1"),
                .longitude = QStringLiteral("2"),
                .timeLimit = QStringLiteral("-15")}),
         {}},
        {"everything missing",
         typed({.timeLimit = QStringLiteral("")}),
         {QStringLiteral("店舗名"), QStringLiteral("位置"), QStringLiteral("制限時間")}},
    };
    // The case name is streamed so a failure says which case it was.
    for (const auto &c : cases)
        EXPECT_EQ(missingRequiredLabels(c.fields), c.missing) << c.name;
}

// An empty list gives the all-filled sentence; otherwise labels are joined with 「・」 inside each
// template. The save button says 更新する in edit mode and 保存する by hand, and the saving flag turns it
// into 保存中... (shown here for fromCandidate).
TEST(RecordFormRulesTest, StatusTexts)
{
    EXPECT_EQ(requiredStatusText({}),
              QStringLiteral("保存に必要な項目は入力済みです。任意項目は後から追記できます。"));
    EXPECT_EQ(requiredStatusText({QStringLiteral("店舗名"), QStringLiteral("位置")}),
              QStringLiteral("保存には 店舗名・位置 が必要です。"));
    EXPECT_EQ(saveBarText({}), QStringLiteral("必須項目は入力済みです。"));
    EXPECT_EQ(saveBarText({QStringLiteral("位置"), QStringLiteral("制限時間")}),
              QStringLiteral("未入力: 位置・制限時間"));
    EXPECT_EQ(saveButtonText(RecordSheetMode::edit, false), QStringLiteral("更新する"));
    EXPECT_EQ(saveButtonText(RecordSheetMode::byHand, false), QStringLiteral("保存する"));
    EXPECT_EQ(saveButtonText(RecordSheetMode::fromCandidate, true), QStringLiteral("保存中..."));
}

// The estimate needs a base and two readable coordinates; otherwise the text is "-". Worked
// number: from the base at 35.68968, 139.69173 to 35.6888, 139.6905 is 0.00088° of latitude (about
// 98 m) and 0.00123° of longitude (about 111 m at this latitude), roughly 148 m in all, shown in
// whole metres. The same point gives "0", not "-".
TEST(RecordFormRulesTest, StraightLineEstimateNeedsABaseAndTwoNumbers)
{
    const BaseLocation base = officeBase(); // at 35.68968, 139.69173
    const struct
    {
        const char *name;
        QString lat;
        QString lng;
        std::optional<BaseLocation> base;
        QString text;
    } cases[] = {
        {"148 m south-west", QStringLiteral("35.6888"), QStringLiteral("139.6905"), base,
         QStringLiteral("148")},
        {"at the base", QStringLiteral("35.68968"), QStringLiteral("139.69173"), base, QStringLiteral("0")},
        {"no base", QStringLiteral("35.6888"), QStringLiteral("139.6905"), std::nullopt, QStringLiteral("-")},
        {"latitude not a number", QStringLiteral("北緯35"), QStringLiteral("139.6905"), base,
         QStringLiteral("-")},
        {"longitude empty", QStringLiteral("35.6888"), QString(), base, QStringLiteral("-")},
    };
    for (const auto &c : cases) {
        // Only the coordinates matter here; the empty name from typed() does not stop the
        // estimate.
        const RecordFields fields = typed({.latitude = c.lat, .longitude = c.lng});
        EXPECT_EQ(straightLineText(estimateStraightLineMeters(fields, c.base)), c.text) << c.name;
    }
}

// prefilledFields picks what the sheet starts with from an optional candidate place, an optional
// stored record, the base and now. By hand, only the defaults (time limit "60", visit time now)
// are filled. From a candidate, its place fields are copied as text, the coordinates via
// coordinateFieldText, and the route distance starts at the straight-line estimate. In edit mode
// the record's own values replace those defaults.
TEST(RecordFormRulesTest, PrefilledFieldsPerMode)
{
    const Place candidate =
        place(QStringLiteral("mock-3"), QStringLiteral("Stride Curry Express"), 35.6888, 139.6905,
              {.provider = QStringLiteral("mock"),
               .address = QStringLiteral("東京都新宿区西新宿3-1-5"),
               .floorLabel = QStringLiteral("1F"),
               .floorNumber = 1,
               .hasElevator = false,
               .elevatorRideCount = 2,
               .category = QStringLiteral("Curry")});
    const LunchChallengeRecord record =
        storedRecord(QStringLiteral("r-1"), QStringLiteral("base-1"), candidate,
                     {.visitedAt = localTime(7, 12, 5),
                      .timeLimitMinutes = 45,
                      .dineType = DineType::takeout,
                      .menu = QStringLiteral("チキンカレー"),
                      .price = 980,
                      .paymentMethod = QStringLiteral("PayPay"),
                      .memo = QStringLiteral("混雑"),
                      .routeDistanceMeters = 523.4});
    // Deliberately a different day and time from the record's visit, so the edit case shows which
    // one was used.
    const PreciseDateTime now = localTime(9, 11, 58);

    const RecordFields byHand = prefilledFields(std::nullopt, std::nullopt, officeBase(), now);
    EXPECT_EQ(byHand, (RecordFields{.timeLimit = QStringLiteral("60"), .visitedAt = now}));

    // floorNumber 1 of the candidate has no field of its own, so it does not appear in the
    // expected fields.
    const RecordFields fromCandidate = prefilledFields(candidate, std::nullopt, officeBase(), now);
    EXPECT_EQ(fromCandidate, (RecordFields{.name = QStringLiteral("Stride Curry Express"),
                                           .address = QStringLiteral("東京都新宿区西新宿3-1-5"),
                                           .floorLabel = QStringLiteral("1F"),
                                           .elevatorRideCount = QStringLiteral("2"),
                                           .latitude = QStringLiteral("35.6888"),
                                           .longitude = QStringLiteral("139.6905"),
                                           // The straight-line estimate in whole metres.
                                           .routeDistance = QStringLiteral("148"),
                                           .category = QStringLiteral("Curry"),
                                           .timeLimit = QStringLiteral("60"),
                                           .visitedAt = now,
                                           .hasElevator = false}));
    // Without a base there is nothing to estimate.
    EXPECT_EQ(prefilledFields(candidate, std::nullopt, std::nullopt, now).routeDistance, QString());

    // Edit passes both the place and the record. The stored route 523.4 is shown in whole metres
    // as "523" instead of the estimate "148", the time limit 45 replaces "60", and the visit time
    // is the record's, not now.
    const RecordFields edit = prefilledFields(candidate, record, officeBase(), now);
    EXPECT_EQ(edit.routeDistance, QStringLiteral("523"));
    EXPECT_EQ(edit.menu, QStringLiteral("チキンカレー"));
    EXPECT_EQ(edit.price, QStringLiteral("980"));
    EXPECT_EQ(edit.paymentMethod, QStringLiteral("PayPay"));
    EXPECT_EQ(edit.memo, QStringLiteral("混雑"));
    EXPECT_EQ(edit.timeLimit, QStringLiteral("45"));
    EXPECT_EQ(edit.dineType, DineType::takeout);
    EXPECT_EQ(edit.visitedAt, localTime(7, 12, 5));
}

// The manual id is "manual-" plus the instant in microseconds; the provider place id uses the same
// instant in milliseconds, so 1767323400123456 becomes 1767323400123. The millisecond value is
// floor-divided, so -1 µs gives -1 ms and "manual--1" (truncation would have given "manual-0").
TEST(RecordFormRulesTest, ManualIdentityFromOneInstant)
{
    EXPECT_EQ(manualPlaceIdentity(1767323400123456),
              (ManualPlaceIdentity{QStringLiteral("manual-1767323400123456"),
                                   QStringLiteral("manual-1767323400123")}));
    // Floor division before the epoch.
    EXPECT_EQ(manualPlaceIdentity(-1).providerPlaceId, QStringLiteral("manual--1"));
    // The raw payload of a place typed by hand only marks its source.
    EXPECT_EQ(manualRawPayload(), QStringLiteral(R"({"source":"manual"})"));
}

TEST(RecordFormRulesTest, PlaceFromTheFields)
{
    // Each text field is trimmed of ASCII and ideographic spaces. Floor labels are read into
    // numbers where possible: "地下１階" with a full-width digit gives -1, "2F" gives 2. The ride
    // count " 2 " is read as 2 even with hasElevator off.
    const RecordFields fields = typed({.name = QStringLiteral(" 麺屋 翔 "),
                                       .address = QStringLiteral(" 東京都新宿区西新宿7-22-34 "),
                                       .buildingName = QStringLiteral("\u3000西新宿ビル"),
                                       .floorLabel = QStringLiteral(" 地下１階 "),
                                       .entranceFloorLabel = QStringLiteral("2F"),
                                       .elevatorRideCount = QStringLiteral(" 2 "),
                                       .latitude = QStringLiteral(" 35.6965 "),
                                       .longitude = QStringLiteral("139.6950"),
                                       .category = QStringLiteral(" ラーメン "),
                                       // The ride count is kept with the switch off.
                                       .hasElevator = false});
    const ManualPlaceIdentity identity{QStringLiteral("manual-1767323400123456"),
                                       QStringLiteral("manual-1767323400123")};
    // Without a given place, identity comes from the passed ManualPlaceIdentity and provenance is
    // "manual" with the manual raw payload.
    const Place byHand = placeFromFields(fields, std::nullopt, identity);
    EXPECT_EQ(byHand, Place({.id = QStringLiteral("manual-1767323400123456"),
                             .provider = QStringLiteral("manual"),
                             .providerPlaceId = QStringLiteral("manual-1767323400123"),
                             .name = QStringLiteral("麺屋 翔"),
                             .lat = 35.6965,
                             .lng = 139.695,
                             .address = QStringLiteral("東京都新宿区西新宿7-22-34"),
                             .buildingName = QStringLiteral("西新宿ビル"),
                             .floorLabel = QStringLiteral("地下１階"),
                             .floorNumber = -1,
                             .entranceFloorLabel = QStringLiteral("2F"),
                             .entranceFloorNumber = 2,
                             .hasElevator = false,
                             .elevatorRideCount = 2,
                             .category = QStringLiteral("ラーメン"),
                             .rawPayload = QStringLiteral(R"({"source":"manual"})")}));

    // A given place keeps its identity and provenance; the rest comes from the fields.
    const Place given = place(QStringLiteral("yahoo-gJBt1XbQ3jY"), QStringLiteral("麺処"), 1, 2,
                              {.providerPlaceId = QStringLiteral("gJBt1XbQ3jY"),
                               .category = QStringLiteral("つけ麺"),
                               .rawPayload = QStringLiteral(R"({"Gid":"gJBt1XbQ3jY"})")});
    // With a given place, its id, provider, provider place id and raw payload win over the manual
    // identity, while the name and category come from the trimmed fields, replacing 麺処 and つけ麺.
    const Place fromCandidate = placeFromFields(fields, given, identity);
    EXPECT_EQ(fromCandidate.id(), QStringLiteral("yahoo-gJBt1XbQ3jY"));
    EXPECT_EQ(fromCandidate.provider(), QStringLiteral("yahoo"));
    EXPECT_EQ(fromCandidate.providerPlaceId(), QStringLiteral("gJBt1XbQ3jY"));
    EXPECT_EQ(fromCandidate.rawPayload(), QStringLiteral(R"({"Gid":"gJBt1XbQ3jY"})"));
    EXPECT_EQ(fromCandidate.name(), QStringLiteral("麺屋 翔"));
    EXPECT_EQ(fromCandidate.category(), QStringLiteral("ラーメン"));

    // Unreadable optional numbers and floors are left without a number.
    RecordFields odd = fields;
    // A ride count that is not a number leaves elevatorRideCount empty instead of failing.
    odd.elevatorRideCount = QStringLiteral("二回");
    // A floor label with no readable floor is kept as typed but gets no floorNumber.
    odd.floorLabel = QStringLiteral("屋上");
    const Place oddPlace = placeFromFields(odd, std::nullopt, identity);
    EXPECT_EQ(oddPlace.elevatorRideCount(), std::nullopt);
    EXPECT_EQ(oddPlace.floorLabel(), QStringLiteral("屋上"));
    EXPECT_EQ(oddPlace.floorNumber(), std::nullopt);
}

// recordInputFromFields reads numbers leniently: the price must be a whole number after trimming
// (full-width digits allowed), so "9.8" and "千円" give no price. The route accepts decimals, and
// "0" is kept as 0.0 rather than treated as absent. The other fields go through trimmed, and the
// time limit is not checked here.
TEST(RecordFormRulesTest, RecordInputFromTheFields)
{
    const Place visited = place(QStringLiteral("p"), QStringLiteral("麺屋 翔"), 35.6965, 139.695);
    const struct
    {
        const char *name;
        QString price;
        QString route;
        std::optional<qint64> expectedPrice;
        std::optional<double> expectedRoute;
    } cases[] = {
        {"numbers", QStringLiteral(" 980 "), QStringLiteral("523"), 980, 523.0},
        {"price of letters", QStringLiteral("千円"), QStringLiteral("410.5"), std::nullopt, 410.5},
        {"a decimal price", QStringLiteral("9.8"), QString(), std::nullopt, std::nullopt},
        {"full-width", QStringLiteral("１２００"), QStringLiteral("３００"), 1200, 300.0},
        {"route of letters", QString(), QStringLiteral("近い"), std::nullopt, std::nullopt},
        {"route 0 is kept", QString(), QStringLiteral("0"), std::nullopt, 0.0},
    };
    for (const auto &c : cases) {
        // The fixed fields probe trimming: the menu loses its spaces, and a memo of only "\n"
        // becomes empty. The time limit "-5" is passed through as -5.
        const RecordFields fields = typed({.routeDistance = c.route,
                                           .menu = QStringLiteral(" 醤油ラーメン "),
                                           .price = c.price,
                                           .paymentMethod = QString(),
                                           .memo = QStringLiteral("\n"),
                                           .timeLimit = QStringLiteral("-5"),
                                           .dineType = DineType::takeout});
        // The place is passed in and copied into the input unchanged, and the record id "r-9" is
        // passed through as is.
        const LunchRecordInput input = recordInputFromFields(fields, visited, QStringLiteral("r-9"));
        EXPECT_EQ(input.price, c.expectedPrice) << c.name;
        EXPECT_EQ(input.routeDistanceMeters, c.expectedRoute) << c.name;
        EXPECT_EQ(input.place, visited) << c.name;
        EXPECT_EQ(input.timeLimitMinutes, -5) << c.name;
        EXPECT_EQ(input.dineType, DineType::takeout) << c.name;
        EXPECT_EQ(input.menu, QStringLiteral("醤油ラーメン")) << c.name;
        EXPECT_EQ(input.paymentMethod, QString()) << c.name;
        EXPECT_EQ(input.memo, QString()) << c.name;
        EXPECT_EQ(input.visitedAt, localTime(5, 12, 30)) << c.name;
        EXPECT_EQ(input.recordId, QStringLiteral("r-9")) << c.name;
    }
}

} // namespace
} // namespace noonstride::test
