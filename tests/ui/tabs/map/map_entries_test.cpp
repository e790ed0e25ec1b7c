// Grouping the base's records per place and ranking the places; the tab's texts and layout rules.
#include "controller_harness.h"
#include "ui/tabs/map/map_entries.h"
#include "ui/tabs/map/map_tab_layout.h"
#include "ui/tabs/map/map_texts.h"

#include <gtest/gtest.h>

namespace noonstride::test {
namespace {

// Places with fixed coordinates and only an id and name; records are grouped by these ids.
const Place ramen = place(QStringLiteral("p-ramen"), QStringLiteral("麺処 西新宿"), 35.6905, 139.6930);
const Place curry = place(QStringLiteral("p-curry"), QStringLiteral("カレー食堂"), 35.6920, 139.6950);
const Place soba = place(QStringLiteral("p-soba"), QStringLiteral("そば処 都庁前"), 35.6890, 139.6910);

// Makes a record at local noon on the given day, with score as its difficultyScore. It defaults to
// a 300 m route and base "base-1", the base every test asks for.
LunchChallengeRecord visit(const char *id, const Place &visited, int day, double score, double route = 300,
                           const char *base = "base-1")
{
    return storedRecord(
        QString::fromLatin1(id), QString::fromLatin1(base), visited,
        {.visitedAt = localTime(day, 12), .routeDistanceMeters = route, .difficultyScore = score});
}

// Copies every field but the name, so the id stays the same and records of the renamed place still
// group together.
Place renamed(const Place &place, const QString &name)
{
    Place::Fields fields = place.fields();
    fields.name = name;
    return Place(fields);
}

// An entry as the table states it.
struct Expected
{
    QString placeId;
    QString name;
    int visitCount;
    // Expected mean of the records' difficultyScore values.
    double averageDifficulty;
    // Expected shortest routeDistanceMeters among the place's records.
    double bestRouteMeters;
    QString latestRecordId;
};

// Table of cases pinning the order: more visits first, then the higher mean score, then the more
// recent latest visit, then the order places first occur. For example, in the second case curry
// averages (500+500+800)/3 = 600 and ramen 400, so curry leads. In the third case both average
// 400, and curry's day 10 beats ramen's day 9.
TEST(BuildMapEntries, GroupsAndRanksThePlacesOfTheBase)
{
    const struct
    {
        const char *name;
        QList<LunchChallengeRecord> records;
        QList<Expected> expected;
    } cases[] = {
        {"more visits first",
         {visit("r1", curry, 1, 900), visit("r2", ramen, 2, 100), visit("r3", ramen, 3, 100)},
         {{"p-ramen", "麺処 西新宿", 2, 100, 300, "r3"}, {"p-curry", "カレー食堂", 1, 900, 300, "r1"}}},
        {"three visits each: the higher average first",
         {visit("r1", ramen, 1, 400), visit("r2", curry, 2, 500), visit("r3", ramen, 3, 400),
          visit("r4", curry, 4, 500), visit("r5", ramen, 5, 400), visit("r6", curry, 6, 800)},
         {{"p-curry", "カレー食堂", 3, 600, 300, "r6"}, {"p-ramen", "麺処 西新宿", 3, 400, 300, "r5"}}},
        {"three visits each, equal averages: the more recent first",
         {visit("r1", ramen, 9, 400), visit("r2", curry, 8, 300), visit("r3", ramen, 7, 500),
          visit("r4", curry, 6, 600), visit("r5", ramen, 5, 300), visit("r6", curry, 10, 300)},
         {{"p-curry", "カレー食堂", 3, 400, 300, "r6"}, {"p-ramen", "麺処 西新宿", 3, 400, 300, "r1"}}},
        {"a place renamed between visits shows the name of its latest visit, wherever it is listed",
         {visit("r1", ramen, 1, 300), visit("r2", renamed(ramen, QStringLiteral("麺処 西新宿 本店")), 4, 300),
          visit("r3", ramen, 2, 300)},
         {{"p-ramen", "麺処 西新宿 本店", 3, 300, 300, "r2"}}},
        {"equal visit times: the later record in the list",
         {visit("r1", renamed(ramen, QStringLiteral("旧名")), 3, 300), visit("r2", ramen, 3, 300)},
         {{"p-ramen", "麺処 西新宿", 2, 300, 300, "r2"}}},
        {"records of another base are left out",
         {visit("r1", ramen, 1, 300, 300, "base-2"), visit("r2", curry, 2, 300),
          visit("r3", ramen, 3, 300, 300, "base-2"), visit("r4", ramen, 4, 300)},
         {{"p-ramen", "麺処 西新宿", 1, 300, 300, "r4"}, {"p-curry", "カレー食堂", 1, 300, 300, "r2"}}},
        {"the mean score and the shortest route",
         {visit("r1", soba, 1, 100, 812.4), visit("r2", soba, 2, 250, 411.5), visit("r3", soba, 3, 400, 650)},
         {{"p-soba", "そば処 都庁前", 3, 250, 411.5, "r3"}}},
        {"equal on every key: the order the places first occur in",
         {visit("r1", soba, 3, 300), visit("r2", ramen, 3, 300), visit("r3", curry, 3, 300)},
         {{"p-soba", "そば処 都庁前", 1, 300, 300, "r1"},
          {"p-ramen", "麺処 西新宿", 1, 300, 300, "r2"},
          {"p-curry", "カレー食堂", 1, 300, 300, "r3"}}},
        {"no records at the base", {visit("r1", ramen, 1, 300, 300, "base-2")}, {}},
    };
    for (const auto &c : cases) {
        // Only records of "base-1" are grouped; an empty result is expected when the base has
        // none.
        const QList<SharedPlaceEntry> entries = buildMapEntries(c.records, QStringLiteral("base-1"));
        ASSERT_EQ(entries.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const SharedPlaceEntry &entry = entries.at(i);
            const Expected &expected = c.expected.at(i);
            SCOPED_TRACE(testing::Message() << c.name << ", entry " << i);
            EXPECT_EQ(entry.place.id(), expected.placeId);
            EXPECT_EQ(entry.place.name(), expected.name);
            EXPECT_EQ(entry.visitCount, expected.visitCount);
            EXPECT_DOUBLE_EQ(entry.averageDifficulty, expected.averageDifficulty);
            EXPECT_DOUBLE_EQ(entry.bestRouteMeters, expected.bestRouteMeters);
            EXPECT_EQ(entry.latestRecord.id(), expected.latestRecordId);
            // In every case the entry's latest time is the time of its latest record.
            EXPECT_EQ(entry.latestVisitedAt, entry.latestRecord.visitedAt());
        }
    }
}

// The UTC record is listed first and the local one second. It still wins as latest, so ordering is
// by instant and not by list position or wall-clock text.
TEST(BuildMapEntries, LocalAndUtcVisitsCompareAsInstants)
{
    // 12:00 UTC on the 3rd is later than any local time on the 2nd, whatever the zone.
    LunchChallengeRecord::Fields utcFields = visit("r2", ramen, 2, 300).fields();
    utcFields.visitedAt =
        PreciseDateTime::fromDateTime(QDate(2026, 1, 3), 12, 0, 0, 0, PreciseDateTime::Zone::utc);
    const QList<SharedPlaceEntry> entries = buildMapEntries(
        {LunchChallengeRecord(utcFields), visit("r1", renamed(ramen, QStringLiteral("旧名")), 2, 300)},
        QStringLiteral("base-1"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0).latestRecord.id(), QStringLiteral("r2"));
}

TEST(EffectiveSelection, ThePickedPlaceElseTheFirst)
{
    // Ramen has two visits and ranks first at index 0; curry follows at index 1.
    const QList<SharedPlaceEntry> entries =
        buildMapEntries({visit("r1", ramen, 1, 300), visit("r2", ramen, 2, 300), visit("r3", curry, 3, 300)},
                        QStringLiteral("base-1"));
    const struct
    {
        const char *name;
        std::optional<QString> picked;
        std::optional<qsizetype> selected;
    } cases[] = {
        {"nothing picked", std::nullopt, 0},
        {"a place of the list", QStringLiteral("p-curry"), 1},
        {"a place no longer listed", QStringLiteral("p-gone"), 0},
    };
    // A picked id found in the list gives its index. No pick, or an id no longer listed, falls
    // back to index 0.
    for (const auto &c : cases)
        EXPECT_EQ(effectiveSelection(entries, c.picked), c.selected) << c.name;
    // An empty list gives no selection whatever was picked.
    EXPECT_EQ(effectiveSelection({}, QStringLiteral("p-ramen")), std::nullopt);
}

TEST(MapTexts, TagsAndMessages)
{
    Place::Fields fields = ramen.fields();
    fields.floorLabel = QStringLiteral("B1F");
    const SharedPlaceEntry withFloor{
        .place = Place(fields), .visitCount = 3, .averageDifficulty = 681.5, .bestRouteMeters = 411.5};
    const SharedPlaceEntry withoutFloor{
        .place = ramen, .visitCount = 1, .averageDifficulty = 0.4, .bestRouteMeters = 411.4};
    // Score and route are rounded to whole numbers: 681.5 gives 682, 411.5 gives 412, 411.4 gives
    // 411 and 0.4 gives 0. The floor tag appears only when a label is set, and the count reads
    // "records" even for one.
    EXPECT_EQ(summaryTags(withFloor), (QStringList{"3 records", "avg 682", "best 412m", "B1F"}));
    EXPECT_EQ(summaryTags(withoutFloor), (QStringList{"1 records", "avg 0", "best 411m"}));
    // The ranking tags call the route "route" rather than "best", and never add the floor.
    EXPECT_EQ(rankingTags(withFloor), (QStringList{"3 records", "avg 682", "route 412m"}));
    EXPECT_EQ(baseBannerText(QStringLiteral("本社")), QStringLiteral("基準値: 本社"));
    EXPECT_EQ(mapCardSubtitle(MapMode::myMap),
              QStringLiteral("現在の基準値で記録したお店をマップで振り返ります。"));
    EXPECT_EQ(mapCardSubtitle(MapMode::nearby),
              QStringLiteral("基準値から徒歩15分圏内に登録したユーザーのお店をまとめて表示します。"));
    EXPECT_EQ(deletePlaceRecordsTitle(QStringLiteral("麺処 西新宿")),
              QStringLiteral("麺処 西新宿 の記録を削除しますか？"));
    EXPECT_EQ(deletePlaceRecordsMessage(3),
              QStringLiteral("この基準地点に紐づく 3 件の記録を削除します。削除後は元に戻せません。"));
    EXPECT_EQ(placeRecordsDeletedMessage(0), QStringLiteral("0 件の記録を削除しました。"));
}

TEST(MapTabLayout, Breakpoints)
{
    const struct
    {
        double width;
        bool cardsSideBySide;
        MapOverviewLayout overview;
    } cases[] = {
        {1000, true, {.sideBySide = true, .mapWidth = 590.4, .radarWidth = 393.6, .height = 420}},
        {900, true, {.sideBySide = true, .mapWidth = 530.4, .radarWidth = 353.6, .height = 420}},
        {899, true, {.sideBySide = false, .mapWidth = 899, .radarWidth = 899, .height = 320}},
        {640, true, {.sideBySide = false, .mapWidth = 640, .radarWidth = 640, .height = 320}},
        {639, false, {.sideBySide = false, .mapWidth = 639, .radarWidth = 639, .height = 320}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(modeCardsSideBySide(c.width), c.cardsSideBySide);
        const MapOverviewLayout layout = mapOverviewLayout(c.width, 16);
        EXPECT_EQ(layout.sideBySide, c.overview.sideBySide);
        EXPECT_DOUBLE_EQ(layout.mapWidth, c.overview.mapWidth);
        EXPECT_DOUBLE_EQ(layout.radarWidth, c.overview.radarWidth);
        EXPECT_DOUBLE_EQ(layout.height, c.overview.height);
    }
}

} // namespace
} // namespace noonstride::test
