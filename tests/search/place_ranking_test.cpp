/*
 * Tests the place ranking helpers from the bottom up. It covers text and address normalisation,
 * the metadata and base-location scores, the de-duplication key, the likely-duplicate test and
 * deduplicatePlaces. It then covers compareDistance, the insertion sort in sortPlaces, and
 * rankPlaces for both search purposes. Candidates are built due north of a base at the Tokyo
 * Metropolitan Government Building, so their latitude alone fixes their distance from it.
 * withScore builds a place with a chosen metadata score, letting ranking tests vary score and
 * distance independently.
 */
#include "records/json.h"
#include "rules/distance_calculator.h"
#include "search_test_support.h"
#include "services/search/place_ranking.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

using namespace noonstride;
using test::idsOf;
using test::namesOf;

namespace {

// Base at the Tokyo Metropolitan Government Building; candidates are placed due north of it so that
// their distance is exactly the requested number of metres (up to rounding).
constexpr double baseLat = 35.68968;
constexpr double baseLng = 139.69173;
// Metres per degree of latitude on a sphere of radius 6371000 m, about 111195 m. So 100 m north is
// about 0.000899 degrees.
constexpr double metresPerDegree = 6371000.0 * 3.141592653589793 / 180.0;

// Moving due north changes only the latitude, so no longitude term is needed. Negative metres put
// the place south of the base.
double latNorthOfBase(double metres)
{
    return baseLat + metres / metresPerDegree;
}

BaseLocation office()
{
    // The base used wherever a test ranks or compares with a base; named places at 0 m share its
    // coordinates.
    return BaseLocation({.id = "base-1",
                         .name = "都庁第一本庁舎",
                         .lat = baseLat,
                         .lng = baseLng,
                         .floorLabel = "32F",
                         .floorNumber = 32});
}

Place named(const QString &name, double metresNorth = 0.0)
{
    // The yahoo- prefix keeps id distinct from providerPlaceId, which is the bare name.
    return Place({.id = "yahoo-" + name,
                  .provider = "yahoo",
                  .providerPlaceId = name,
                  .name = name,
                  .lat = latNorthOfBase(metresNorth),
                  .lng = baseLng});
}

// A place with the given metadata score (0 to 7) made from building (2), floor (3), category (1) and
// address (1).
Place withScore(const QString &name, int score, double metresNorth = 0.0)
{
    // Parts are taken greedily from the largest. 6 gives floor 3, building 2 and category 1. 4
    // gives building, category and address. 3 gives building and category. So a floor appears only
    // from 5 up.
    Place::Fields fields = named(name, metresNorth).fields();
    if (score >= 5) {
        fields.floorLabel = "3階";
        score -= 3;
    }
    if (score >= 2) {
        fields.buildingName = "新宿野村ビル";
        score -= 2;
    }
    if (score >= 1) {
        fields.category = "ラーメン";
        score -= 1;
    }
    // The address point is reached only for 4 and 7; every other score is used up by this point.
    if (score >= 1)
        fields.address = "東京都新宿区西新宿1-26-2";
    return Place(fields);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Text and address normalisation

TEST(NormalizePlaceText, LowerCasesAndRemovesEveryWhiteSpace)
{
    // The whitespace removed is ASCII blanks plus no-break, em and ideographic spaces and the BOM,
    // but not U+0085. Lower-casing covers full-width and accented letters as well.
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {"Shinjuku  Bento\tLab", "shinjukubentolab"},
        {"新宿　センタービル", "新宿センタービル"},              // ideographic space
        {" \u00A0新宿\u2003NS\u3000ビル\uFEFF\n", "新宿nsビル"}, // no-break, em, ideographic space, BOM
        {"ＳＨＩＮＪＵＫＵ", "ｓｈｉｎｊｕｋｕ"},                // full-width letters lower-case too
        {"ÄRZTEHAUS I", "ärztehausi"},                           // Unicode, and I stays i whatever the locale
        {"a\u0085b", "a\u0085b"},                                // NEXT LINE is not white space here
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizePlaceText(c.text), c.expected) << c.text.toStdString();
}

TEST(NormalizePlaceAddress, RemovesParenthesesAndFloorParts)
{
    // The function first drops ASCII and full-width parentheses, though not their contents. It
    // then removes floor parts of ASCII digits followed by optional blanks and either 階,
    // optionally led by 地下, or F, optionally led by B. Last, it normalises the text. For example,
    // 12B3F loses B3F and keeps 12, and 2階F loses 2階 and keeps a lone f.
    const struct
    {
        QString address;
        QString expected;
    } cases[] = {
        {"東京都新宿区西新宿2-8-1", "東京都新宿区西新宿2-8-1"},
        {"東京都新宿区西新宿2-8-1 (3階)", "東京都新宿区西新宿2-8-1"},
        {"東京都新宿区西新宿2-8-1（地下1階）", "東京都新宿区西新宿2-8-1"},
        {"西新宿1-1-3 地下2階", "西新宿1-1-3"},
        {"西新宿1-1-3 12 階", "西新宿1-1-3"},
        {"西新宿1-1-3 12　階", "西新宿1-1-3"},       // ideographic space before 階
        {"西新宿1-1-3 地下 1階", "西新宿1-1-3地下"}, // 地下 must touch the digits
        {"西新宿1-1-3 B1F", "西新宿1-1-3"},
        {"西新宿1-1-3 b2f", "西新宿1-1-3"},
        {"西新宿1-1-3 B1 F", "西新宿1-1-3"},
        {"西新宿1-1-3 3　F", "西新宿1-1-3"},
        {"西新宿1-1-3 ３F", "西新宿1-1-3３f"},           // full-width digits are not digits here
        {"西新宿1-1-3 B F", "西新宿1-1-3bf"},            // no digits, no floor
        {"西新宿1-1-3 3\u0085F", "西新宿1-1-33\u0085f"}, // NEXT LINE is not white space here
        {"3(階)", ""},                                   // parentheses go first
        {"B(1)F", ""},
        {"12B3F", "12"},
        {"新宿三井ビル55F", "新宿三井ビル"},
        {"1F2F", ""},
        {"2階F", "f"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizePlaceAddress(c.address), c.expected) << c.address.toStdString();
}

// Long digit runs (a hostile reply's addresses) give what the patterns give as regular expressions;
// the scanner reads each run a bounded number of times instead of once per digit.
TEST(NormalizePlaceAddress, LongDigitRunsMatchThePatterns)
{
    // The same whitespace set that normalizePlaceText removes, without U+0085, so the reference
    // agrees with the cases above.
    const QString space = QStringLiteral("[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}"
                                         "\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
    const QRegularExpression japanese(QStringLiteral("(?:地下)?[0-9]+%1*階").arg(space));
    const QRegularExpression western(QStringLiteral("[Bb]?[0-9]+%1*[Ff]").arg(space));
    // The reference takes the same steps with regular expressions: parentheses, then 階 floors,
    // then F floors, then text normalisation.
    const auto expected = [&](QString address) {
        address.remove(u'(').remove(u')').remove(u'（').remove(u'）');
        address.remove(japanese);
        address.remove(western);
        return normalizePlaceText(address);
    };
    // Ten thousand digits; each case below puts such runs beside blanks, B, F, 階 or 地下, so a match
    // can start or fail deep inside a run.
    const QString digits = QString(10000, u'7');
    const QString cases[] = {
        digits,
        digits + u'階',
        digits + QStringLiteral("  x"),
        QStringLiteral("地下") + digits + QStringLiteral("　階"),
        u'B' + digits + u'F',
        u'b' + digits + QStringLiteral(" G") + digits + u'f',
        digits + u'B' + digits,
        QStringLiteral("西新宿") + digits + QStringLiteral("-") + digits + QStringLiteral("F 2階"),
    };
    for (const QString &address : cases) {
        // Tracing the size rather than the text keeps failure output short.
        SCOPED_TRACE(address.size());
        EXPECT_EQ(normalizePlaceAddress(address), expected(address));
    }
}

// ---------------------------------------------------------------------------------------------------
// Scores

TEST(PlaceScores, MetadataAndFloorMetadata)
{
    // The metadata score is floor 3, whether from a label or a number (even floor 0), building 2,
    // category 1 and address 1, each counted only when not blank. The building score is 3 for a
    // building name plus 1 for an address, so everything gives 7 and 4.
    const struct
    {
        const char *what;
        Place::Fields fields;
        bool hasFloor;
        int metadata;
        int building;
    } cases[] = {
        {"nothing", {.name = "a"}, false, 0, 0},
        {"blank texts",
         {.name = "a", .address = " ", .buildingName = "　", .floorLabel = "\t", .category = " "},
         false,
         0,
         0},
        {"everything",
         {.name = "a",
          .address = "西新宿1-1",
          .buildingName = "新宿NSビル",
          .floorLabel = "B1F",
          .category = "和食"},
         true,
         7,
         4},
        {"floor number only", {.name = "a", .floorNumber = 0}, true, 3, 0},
        {"floor label only", {.name = "a", .floorLabel = "3階"}, true, 3, 0},
        {"building only", {.name = "a", .buildingName = "新宿NSビル"}, false, 2, 3},
        {"category only", {.name = "a", .category = "カフェ"}, false, 1, 0},
        {"address only", {.name = "a", .address = "西新宿1-1"}, false, 1, 1},
    };
    for (const auto &c : cases) {
        const Place place(c.fields);
        EXPECT_EQ(hasFloorMetadata(place), c.hasFloor) << c.what;
        EXPECT_EQ(placeMetadataScore(place), c.metadata) << c.what;
        EXPECT_EQ(baseLocationBuildingScore(place), c.building) << c.what;
    }
}

TEST(PlaceScores, BaseLocationQueryScore)
{
    // A normalised query equal to the name or the building name gives 10, and containment in
    // either gives 4. An address containing the query gives 2 and adds to an exact name match, so
    // 10 + 2 = 12.
    const struct
    {
        Place::Fields fields;
        QString query;
        int expected;
    } cases[] = {
        {{.name = "新宿センタービル"}, "新宿センタービル", 10},
        {{.name = "ローソン", .buildingName = "新宿センタービル"}, "新宿 センタービル", 10},
        {{.name = "Shinjuku Center Building"}, "shinjuku center building", 10},
        {{.name = "ローソン", .address = "西新宿1-25-1", .buildingName = "新宿センタービル"},
         "新宿センタービル",
         10},
        {{.name = "新宿センタービル", .address = "新宿センタービル内"}, "新宿センタービル", 12},
        {{.name = "新宿センタービル 地下食堂"}, "新宿センタービル", 4},
        {{.name = "ローソン", .buildingName = "新宿センタービル別館"}, "センタービル", 4},
        {{.name = "ローソン", .address = "新宿センタービル1F"}, "新宿センタービル", 2},
        {{.name = "ローソン", .address = "西新宿1-25-1"}, "新宿センタービル", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(baseLocationQueryScore(Place(c.fields), c.query), c.expected)
            << c.fields.name.toStdString() << " / " << c.query.toStdString();
}

// ---------------------------------------------------------------------------------------------------
// Duplicates

TEST(PlaceDedupKey, AddressOrRoundedCoordinates)
{
    // The key is the normalised name, a bar, then the normalised address. When the address
    // normalises to empty, as （3階） does, the latitude and longitude rounded to four decimals take
    // its place. So 139.99996 becomes 140.0000 and -0.12346 becomes -0.1235.
    const struct
    {
        Place::Fields fields;
        QString expected;
    } cases[] = {
        {{.name = "Noon Pasta Stand", .address = "東京都新宿区西新宿1-18-2 (B1F)"},
         "noonpastastand|東京都新宿区西新宿1-18-2"},
        {{.name = "すし 三崎丸", .lat = 35.68968, .lng = 139.69173}, "すし三崎丸|35.6897|139.6917"},
        {{.name = "すし 三崎丸", .lat = 35.68968, .lng = 139.69173, .address = "（3階）"},
         "すし三崎丸|35.6897|139.6917"},
        {{.name = "x", .lat = 35.0, .lng = -0.12346}, "x|35.0000|-0.1235"},
        {{.name = "x", .lat = 35.00006, .lng = 139.99996}, "x|35.0001|140.0000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(buildPlaceDedupKey(Place(c.fields)), c.expected);
}

TEST(LikelyDuplicatePlaces, NameThenAddressThenDistance)
{
    // Uses the same latitude step as named, so two places' distance is the difference of their
    // metres.
    const auto at = [](const QString &name, const QString &address, double metresNorth) {
        Place::Fields fields = named(name, metresNorth).fields();
        fields.address = address;
        return Place(fields);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Names must be equal after normalisation. Equal normalised addresses then make duplicates at
    // any distance; otherwise distance decides, with the limit between 30 m and 40 m. Addresses
    // reduced to nothing, like 3F, count as absent, and a NaN distance never makes a duplicate.
    const struct
    {
        const char *what;
        Place a;
        Place b;
        bool expected;
    } cases[] = {
        {"same address, other name", at("スターバックス", "西新宿1-1", 0), at("タリーズ", "西新宿1-1", 0),
         false},
        {"name differing by case and spaces", at("Tully's Coffee", "", 0), at("tully's　coffee", "", 10),
         true},
        {"same address far apart", at("松屋", "西新宿1-1", 0), at("松屋", "西新宿1-1", 5000), true},
        {"address differing by parentheses", at("松屋", "西新宿1-1 (NSビル)", 0),
         at("松屋", "西新宿1-1 NSビル", 5000), true},
        {"address differing by 階", at("松屋", "西新宿1-1 3階", 0), at("松屋", "西新宿1-1", 5000), true},
        {"address differing by B1F", at("松屋", "西新宿1-1 B1F", 0), at("松屋", "西新宿1-1 地下1階", 5000),
         true},
        {"other address at 30 m", at("松屋", "西新宿1-1", 0), at("松屋", "西新宿2-2", 30), true},
        {"other address at 40 m", at("松屋", "西新宿1-1", 0), at("松屋", "西新宿2-2", 40), false},
        {"no addresses at 30 m", at("松屋", "", 0), at("松屋", "", 30), true},
        {"no addresses at 40 m", at("松屋", "", 0), at("松屋", "", 40), false},
        {"only floors as addresses at 40 m", at("松屋", "3F", 0), at("松屋", "3F", 40), false},
        {"first address empty, second not, 40 m", at("松屋", "", 0), at("松屋", "西新宿1-1", 40), false},
        {"distance not a number", at("松屋", "", nan), at("松屋", "", nan), false},
    };
    for (const auto &c : cases) {
        // Each pair is checked both ways, so the relation must be symmetric.
        EXPECT_EQ(areLikelyDuplicatePlaces(c.a, c.b), c.expected) << c.what;
        EXPECT_EQ(areLikelyDuplicatePlaces(c.b, c.a), c.expected) << c.what << " (swapped)";
    }
}

TEST(DeduplicatePlaces, MergesByDistanceAndAddress)
{
    // a and near are 30 m apart with different addresses, so they merge, while far at 40 m does
    // not. floorOnly is 5000 m away, but once the parentheses and B1F go its address is a's,
    // 西新宿1-1-1.
    Place::Fields a = named("ドトール", 0).fields();
    a.address = "西新宿1-1-1";
    Place::Fields near = named("ドトール", 30).fields();
    near.id = "near";
    near.address = "西新宿1-1-2";
    Place::Fields far = named("ドトール", 40).fields();
    far.address = "西新宿1-1-2";
    Place::Fields floorOnly = named("ドトール", 5000).fields();
    floorOnly.address = "（西新宿1-1-1 B1F）";
    floorOnly.id = "floor-only";

    // Both score 1 (address only), so the first copy stays and a's id survives.
    EXPECT_EQ(idsOf(deduplicatePlaces({Place(a), Place(near)})), QStringList{Place(a).id()});
    EXPECT_EQ(deduplicatePlaces({Place(a), Place(far)}).size(), 2);
    EXPECT_EQ(deduplicatePlaces({Place(a), Place(floorOnly)}).size(), 1);
    EXPECT_TRUE(deduplicatePlaces({}).isEmpty());
}

TEST(DeduplicatePlaces, KeepsTheCopyWithBestFloorAndBuildingData)
{
    // All copies share name and address, so every copy is a duplicate of every other regardless of
    // coordinates.
    const auto copy = [](const QString &id, Place::Fields fields) {
        fields.name = "すし処 銀座";
        fields.id = id;
        fields.address = "東京都新宿区西新宿2-4-1";
        return Place(fields);
    };
    const Place rich = copy("rich", {.buildingName = "新宿NSビル", .category = "寿司"}); // 2+1+1, no floor
    const Place withFloor = copy("floor", {.floorLabel = "B1F"});                        // 3+1
    const Place withFloorNumber = copy("floor-number", {.floorNumber = 29});             // 3+1
    const Place richWithFloor =
        copy("rich-floor", {.buildingName = "新宿NSビル", .floorLabel = "29階", .category = "寿司"}); // 7
    const Place plain = copy("plain", {});                                                            // 1
    // A different name 500 m away is never merged; it shows that the winning copy takes the slot
    // of the first copy.
    const Place other = withScore("カフェ", 3, 500);

    // A copy with floor data beats one without. Between equal floor status, only a strictly higher
    // score replaces, and a tie keeps the first. In the last case plain (1) gives way to rich (4),
    // rich to floor (floor data), floor to rich-floor (7), and floor-number (4) does not replace
    // rich-floor.
    const struct
    {
        const char *what;
        QList<Place> input;
        QStringList expectedIds;
    } cases[] = {
        {"floor label wins over a higher score, in the first position",
         {rich, other, withFloor},
         {"floor", other.id()}},
        {"no floor never wins over a floor", {withFloor, other, rich}, {"floor", other.id()}},
        {"equal floor status and score: first stays",
         {withFloor, other, withFloorNumber},
         {"floor", other.id()}},
        {"equal floor status, strictly higher score wins", {withFloor, richWithFloor}, {"rich-floor"}},
        {"both without floor, higher score wins", {plain, rich}, {"rich"}},
        {"both without floor, lower score loses", {rich, plain}, {"rich"}},
        {"several duplicates",
         {plain, other, rich, withFloor, richWithFloor, withFloorNumber},
         {"rich-floor", other.id()}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(idsOf(deduplicatePlaces(c.input)), c.expectedIds) << c.what;
}

TEST(DeduplicatePlaces, KeyOfAReplacedPlaceStillCollectsItsOwnAddress)
{
    // A is replaced by B (30 m away, other address, with a floor). C has A's name and address but lies
    // far from B, so it is no likely duplicate of the stored place; its key is still A's key, so it
    // competes for that slot rather than getting its own.
    Place::Fields a = named("吉野家", 0).fields();
    a.id = "a";
    a.address = "西新宿1-5-1";
    Place::Fields b = named("吉野家", 30).fields();
    b.id = "b";
    b.address = "西新宿1-6-1";
    b.floorLabel = "1F";
    Place::Fields c = named("吉野家", -600).fields();
    c.id = "c";
    c.address = "西新宿1-5-1";
    // b and c are 630 m apart with different addresses, so only the shared key ties c to the slot
    // that b now holds.
    ASSERT_FALSE(areLikelyDuplicatePlaces(Place(b), Place(c)));

    // c has no floor, so it loses to b.
    EXPECT_EQ(idsOf(deduplicatePlaces({Place(a), Place(b), Place(c)})), QStringList{"b"});
    // c now scores floor 3 + category 1 + address 1 = 5 against b's floor 3 + address 1 = 4, and
    // replaces it.
    c.floorLabel = "2F";
    c.category = "牛丼";
    EXPECT_EQ(idsOf(deduplicatePlaces({Place(a), Place(b), Place(c)})), QStringList{"c"});
}

// ---------------------------------------------------------------------------------------------------
// Ordering

TEST(CompareDistance, BandOf120Metres)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Place::Fields lost = named("lost").fields();
    // A NaN latitude makes the distance to the base NaN.
    lost.lat = nan;
    // Places whose distances differ by up to 120 m tie. 100 m and 210 m differ by 110 m and tie,
    // so the band is a difference, not fixed buckets, while 50 m and 171 m differ by 121 m. A NaN
    // distance compares after any number and ties with another NaN.
    const struct
    {
        const char *what;
        Place a;
        Place b;
        int expectedSign;
    } cases[] = {
        {"100 m and 210 m tie", named("a", 100), named("b", 210), 0},
        {"50 m and 171 m", named("a", 50), named("b", 171), -1},
        {"inside the band at 119.9 m", named("a", 100), named("b", 219.9), 0},
        {"outside the band at 120.1 m", named("a", 100), named("b", 220.1), -1},
        {"far before near", named("a", 3000), named("b", 10), 1},
        {"not a number goes last", Place(lost), named("b", 5000), 1},
        {"two not a number tie", Place(lost), Place(lost), 0},
    };
    for (const auto &c : cases) {
        const int forward = compareDistance(c.a, c.b, office());
        const int backward = compareDistance(c.b, c.a, office());
        // Only signs are compared, and swapping the arguments must flip the sign.
        EXPECT_EQ((forward > 0) - (forward < 0), c.expectedSign) << c.what;
        EXPECT_EQ((backward > 0) - (backward < 0), -c.expectedSign) << c.what;
        // Without a base, every pair ties.
        EXPECT_EQ(compareDistance(c.a, c.b, std::nullopt), 0) << c.what;
    }
}

TEST(RankPlaces, LunchWithoutBaseByMetadataThenName)
{
    QList<Place> input;
    // Distances of 1000 m per score point show that distance is ignored when there is no base.
    for (int score : {3, 0, 7, 5, 1, 6, 2, 4})
        input.append(withScore(QStringLiteral("店%1").arg(score), score, 1000.0 * score));
    // Same score: UTF-16 code units decide, so upper case before lower case and a surrogate pair
    // (U+20BB7) before the half-width katakana U+FF76.
    input.append(withScore("ｶﾚｰ屋", 0));
    input.append(withScore("𠮷野家", 0));
    input.append(withScore("apple", 0));
    input.append(withScore("Zebra", 0));
    const QList<Place> before = input;

    // Scores 7 down to 1 come first. The score-0 places then follow by code unit: Z (0x5A), a
    // (0x61), 店 (0x5E97), the high surrogate 0xD842, ｶ (0xFF76).
    const QList<Place> ranked = rankPlaces(std::nullopt, false, input, SearchPurpose::lunchPlace, "ランチ");
    EXPECT_EQ(namesOf(ranked), (QStringList{"店7", "店6", "店5", "店4", "店3", "店2", "店1", "Zebra", "apple",
                                            "店0", "𠮷野家", "ｶﾚｰ屋"}));
    // Ranking works on a copy; the caller's list is untouched.
    EXPECT_EQ(input, before);
}

TEST(RankPlaces, LunchWithBaseByBandThenMetadata)
{
    // With a base, the 120 m band comes first, then higher metadata, then name. 座標なし is left at
    // its default coordinates 0, 0, thousands of kilometres away. The reversed input checks that
    // these consistent cases do not depend on input order.
    const struct
    {
        const char *what;
        QList<Place> input;
        QStringList expected;
    } cases[] = {
        {"tie at 100 m and 210 m: floor and building first",
         {withScore("近いカフェ", 1, 100), withScore("ビル地下の定食屋", 5, 210)},
         {"ビル地下の定食屋", "近いカフェ"}},
        {"50 m and 171 m: nearer first whatever the metadata",
         {withScore("リッチな店", 7, 171), withScore("素朴な店", 0, 50)},
         {"素朴な店", "リッチな店"}},
        {"same band and score: by name", {withScore("b", 3, 10), withScore("a", 3, 90)}, {"a", "b"}},
        {"far candidates at 0, 0 come last",
         {Place({.id = "z", .provider = "yahoo", .providerPlaceId = "z", .name = "座標なし"}),
          withScore("店", 0, 3000)},
         {"店", "座標なし"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(namesOf(rankPlaces(office(), false, c.input, SearchPurpose::lunchPlace, "")), c.expected)
            << c.what;
        QList<Place> reversed(c.input.rbegin(), c.input.rend());
        EXPECT_EQ(namesOf(rankPlaces(office(), false, reversed, SearchPurpose::lunchPlace, "")), c.expected)
            << c.what << " (reversed input)";
    }
}

TEST(RankPlaces, NonTransitiveBandFollowsInsertionSort)
{
    // Equal metadata; names against distance: A (0 m, "z") ties B (100 m, "y") and loses on name, B ties
    // C (200 m, "x") and loses on name, yet A is nearer than C. The comparison is a cycle; the insertion
    // sort moves each place left past those that compare after it, so the result depends on the input
    // order as worked out by hand below.
    const Place a = named("z", 0);
    const Place b = named("y", 100);
    const Place c = named("x", 200);
    // Trace for a, b, c: b ties a on band and wins on name (y before z), so it moves to the front.
    // c is 200 m from a, outside the band, so it stops behind a, giving y, z, x. For b, c, a: c
    // passes b on name, and a loses to b on name and stays last, giving x, y, z.
    const struct
    {
        QList<Place> input;
        QStringList expected;
    } cases[] = {
        {{a, b, c}, {"y", "z", "x"}}, {{a, c, b}, {"z", "x", "y"}}, {{b, a, c}, {"y", "z", "x"}},
        {{b, c, a}, {"x", "y", "z"}}, {{c, a, b}, {"z", "x", "y"}}, {{c, b, a}, {"x", "y", "z"}},
    };
    for (const auto &t : cases)
        EXPECT_EQ(namesOf(rankPlaces(office(), false, t.input, SearchPurpose::lunchPlace, "")), t.expected)
            << namesOf(t.input).join(',').toStdString();
}

TEST(SortPlaces, TerminatesInBoundsForAnyComparison)
{
    QList<Place> input;
    // The places differ in id, so any reordering by the comparators below can be read back.
    for (int i = 0; i < 40; ++i)
        input.append(named(QString::number(i), 10.0 * i));

    // Always "after": every place moves to the front, reversing the list.
    qsizetype calls = 0;
    const QList<Place> reversed = sortPlaces(input, [&](const Place &, const Place &) {
        ++calls;
        return 1;
    });
    EXPECT_EQ(reversed, QList<Place>(input.rbegin(), input.rend()));
    // The i-th place is compared with each of the i places before it: 0 + 1 + ... + 39 = 780
    // calls.
    EXPECT_EQ(calls, 40 * 39 / 2);

    // Inconsistent answers (a fixed pseudo-random sequence): still a permutation after a bounded number
    // of comparisons.
    quint32 state = 12345;
    calls = 0;
    const QList<Place> shuffled = sortPlaces(input, [&](const Place &, const Place &) {
        ++calls;
        // A fixed update rule, so every run sees the same answers, each -1, 0 or 1.
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % 3) - 1;
    });
    // Even inconsistent answers cannot exceed the 780 comparisons of a full insertion sort.
    EXPECT_LE(calls, 40 * 39 / 2);
    QStringList sortedIds = idsOf(shuffled);
    sortedIds.sort();
    QStringList inputIds = idsOf(input);
    inputIds.sort();
    // Equal sorted ids mean no place was lost or duplicated.
    EXPECT_EQ(sortedIds, inputIds);

    // Consistent ties keep the input order.
    EXPECT_EQ(sortPlaces(input, [](const Place &, const Place &) { return 0; }), input);
}

TEST(RankPlaces, DeduplicatesOnlyWhenAsked)
{
    // Category only, so score 1, with no address, at 300 m. second shares its name and position
    // and adds a 2F floor, so it replaces first.
    Place::Fields first = withScore("ドトール", 1, 300).fields();
    Place::Fields second = first;
    second.id = "second";
    second.floorLabel = "2F";
    const QList<Place> input{Place(first), withScore("タリーズ", 0, 20), Place(second)};
    const QList<Place> before = input;

    // タリーズ at 20 m and second at 300 m differ by 280 m, beyond the band, so タリーズ leads whatever
    // the scores.
    EXPECT_EQ(idsOf(rankPlaces(office(), true, input, SearchPurpose::lunchPlace, "")),
              (QStringList{"yahoo-タリーズ", "second"}));
    EXPECT_EQ(rankPlaces(office(), false, input, SearchPurpose::lunchPlace, "").size(), 3);
    EXPECT_EQ(input, before);
}

TEST(RankPlaces, BaseLocationByQueryThenBuildingThenName)
{
    const Place exactBuilding({.id = "1",
                               .provider = "yahoo",
                               .providerPlaceId = "1",
                               .name = "ローソン",
                               .buildingName = "新宿NSビル"});
    const Place containsName(
        {.id = "2", .provider = "yahoo", .providerPlaceId = "2", .name = "新宿NSビル 別館"});
    const Place addressOnly({.id = "3",
                             .provider = "yahoo",
                             .providerPlaceId = "3",
                             .name = "サブウェイ",
                             .address = "西新宿2-4-1 新宿NSビル",
                             .buildingName = "別のビル"});
    const Place addressOnlyNoBuilding({.id = "4",
                                       .provider = "yahoo",
                                       .providerPlaceId = "4",
                                       .name = "すき家",
                                       .address = "西新宿2-4-1 新宿NSビル"});
    const Place addressOnlyNoBuilding2({.id = "5",
                                        .provider = "yahoo",
                                        .providerPlaceId = "5",
                                        .name = "なか卯",
                                        .address = "西新宿2-4-1 新宿NSビル"});
    // Sitting exactly at the base, this place would lead if distance counted.
    const Place unrelated({.id = "6",
                           .provider = "yahoo",
                           .providerPlaceId = "6",
                           .name = "松屋",
                           .lat = baseLat,
                           .lng = baseLng});

    // The query normalises to 新宿nsビル. Place 1 equals it in its building name (10), place 2
    // contains it in its name (4), and places 3, 4 and 5 only in the address (2). Among those, 3
    // has building score 3 + 1 against 1 for 4 and 5. Places 4 and 5 then tie and go by name, す
    // (U+3059) before な (U+306A). Place 6 scores 0.
    const QList<Place> input{unrelated,    addressOnlyNoBuilding,  addressOnly,
                             containsName, addressOnlyNoBuilding2, exactBuilding};
    // The base is ignored for this purpose: the unrelated place at the base stays last.
    EXPECT_EQ(idsOf(rankPlaces(office(), false, input, SearchPurpose::baseLocation, "新宿 NSビル")),
              (QStringList{"1", "2", "3", "4", "5", "6"}));
}
