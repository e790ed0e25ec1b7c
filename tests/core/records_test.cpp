/*
 * Tests how Place, BaseLocation and LunchChallengeRecord read and write their JSON forms, and the
 * DineType names used inside them. Each group checks the defaults of a minimal object, round trips
 * through text, how numbers are converted, which wrong or missing values are refused with an error
 * naming the key, and which values fail the write. Records are read from fixtures under
 * tests/data/records and compared text for text after dump(2). The compact writer
 * appendCompactJson is held to produce exactly toJson().dump(), and to fail wherever that fails.
 */
#include "records/base_location.h"
#include "records/dine_type.h"
#include "records/errors.h"
#include "records/lunch_challenge_record.h"
#include "records/place.h"
#include "rules/score_calculator.h"

#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

// Sits in the global namespace, where QString lives, so gtest's lookup of PrintTo finds it. The
// quotes make empty texts visible.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace noonstride {

// Failure output in the stored form rather than raw bytes.
template<typename Record> void printAsJson(const Record &record, std::ostream *out)
{
    // Writing may throw JsonWriteError for records that hold non-finite reals or an unset visit
    // time; catching it keeps the failure message printable.
    try {
        *out << record.toJson().dump();
    } catch (const JsonWriteError &error) {
        *out << "<" << error.what() << ">";
    }
}
void PrintTo(const Place &place, std::ostream *out)
{
    printAsJson(place, out);
}
// Builds a record from the fields only to print it in the stored form.
void PrintTo(const Place::Fields &fields, std::ostream *out)
{
    printAsJson(Place(fields), out);
}
void PrintTo(const BaseLocation &base, std::ostream *out)
{
    printAsJson(base, out);
}
void PrintTo(const LunchChallengeRecord &record, std::ostream *out)
{
    printAsJson(record, out);
}
void PrintTo(const LunchChallengeRecord::Fields &fields, std::ostream *out)
{
    printAsJson(LunchChallengeRecord(fields), out);
}
// Printed as its ISO 8601 text rather than as raw bytes.
void PrintTo(const PreciseDateTime &value, std::ostream *out)
{
    *out << value.toIso8601().toStdString();
}
// Prints the text form, such as DineType.dineIn, not the stored name dineIn.
void PrintTo(DineType type, std::ostream *out)
{
    *out << dineTypeText(type).toStdString();
}

namespace {

// Bounds of the 64-bit integer fields and non-finite reals, used as edge cases for reading and
// writing.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

std::string readFixture(const std::string &name)
{
    // Opened in binary mode so the text is compared byte for byte, with no newline translation.
    std::ifstream file(std::string(NOONSTRIDE_TEST_DATA_DIR) + "/records/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    std::stringstream text;
    text << file.rdbuf();
    std::string content = text.str();
    // Strips every trailing newline because dump(2) output ends without one.
    while (!content.empty() && content.back() == '\n')
        content.pop_back();
    return content;
}

// Lists keys in the order items() gives them. The tests that compare against the written key order
// rely on Json keeping insertion order.
std::vector<std::string> keysOf(const Json &object)
{
    std::vector<std::string> keys;
    for (const auto &[key, value] : object.items())
        keys.push_back(key);
    return keys;
}

// Runs `action` and checks that it throws `Error` whose message names the JSON key in quotes.
template<typename Error>
::testing::AssertionResult failsNaming(const std::function<void()> &action, const std::string &key)
{
    // Only the thrown type Error passes, and only when its message contains the key in double
    // quotes. Any other std::exception, or no exception at all, is a failure that carries a
    // reason.
    try {
        action();
    } catch (const Error &error) {
        // For example, key id is searched as "id" with its quotes, so a message that names only
        // "provider" does not match even though that key contains the letters id.
        if (error.message().contains(QStringLiteral("\"%1\"").arg(QString::fromStdString(key))))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the message does not name \"" << key << "\": " << error.what();
    } catch (const std::exception &error) {
        return ::testing::AssertionFailure() << "threw another error: " << error.what();
    }
    return ::testing::AssertionFailure() << "did not throw";
}

// One change to a valid object: the key set to a JSON value, or removed when `value` is nullptr.
struct Change
{
    const char *key;
    const char *value;
};

// Works on a copy, so one parsed valid object can seed every case. A value of "null" sets a JSON
// null, unlike nullptr, which erases the key.
Json changed(Json object, const Change &change)
{
    if (change.value)
        object[change.key] = Json::parse(change.value);
    else
        object.erase(change.key);
    return object;
}

// Builds the SCOPED_TRACE label: {"lat", "35"} gives lat = 35 and {"id", nullptr} gives id absent.
std::string describe(const Change &change)
{
    return std::string(change.key) + (change.value ? std::string(" = ") + change.value : " absent");
}

// ---------------------------------------------------------------------------------------------------------
// Place

const char *const minimalPlace =
    R"({"id":"p1","provider":"mock","providerPlaceId":"m1","name":"定食屋","lat":35.6,"lng":139.7})";

// Sets every field, with values that differ from the read defaults: a negative floor, hasElevator
// false, and a rawPayload string that holds JSON text. A round trip therefore shows that each
// field survives.
Place fullPlace()
{
    return Place({
        .id = "yahoo-8a3f0c21",
        .provider = "yahoo",
        .providerPlaceId = "8a3f0c21",
        .name = "麺処 はなみち",
        .lat = 35.68968,
        .lng = 139.69173,
        .address = "東京都新宿区西新宿1-1-1",
        .buildingName = "新宿センタービル",
        .floorLabel = "地下１階",
        .floorNumber = -1,
        .entranceFloorLabel = "1F",
        .entranceFloorNumber = 1,
        .hasElevator = false,
        .elevatorRideCount = 2,
        .category = "ラーメン",
        .rawPayload = R"({"Id":"8a3f0c21"})",
    });
}

// Absent optional keys read as empty texts, no floor or ride count, and hasElevator true. The
// write then emits all sixteen keys in a fixed order, with null for numbers that have no value and
// empty strings for texts.
TEST(PlaceJson, MinimalObjectReadsDefaultsAndWritesEverySixteenKeys)
{
    const Place place = Place::fromJson(Json::parse(minimalPlace));

    EXPECT_EQ(place.name(), QStringLiteral("定食屋"));
    EXPECT_EQ(place.address(), QString());
    EXPECT_EQ(place.rawPayload(), QString());
    EXPECT_EQ(place.floorNumber(), std::nullopt);
    EXPECT_EQ(place.entranceFloorNumber(), std::nullopt);
    EXPECT_EQ(place.elevatorRideCount(), std::nullopt);
    EXPECT_TRUE(place.hasElevator());
    EXPECT_EQ(place.toJson().dump(),
              R"({"id":"p1","provider":"mock","providerPlaceId":"m1","name":"定食屋","lat":35.6,"lng":139.7,)"
              R"("address":"","buildingName":"","floorLabel":"","floorNumber":null,"entranceFloorLabel":"",)"
              R"("entranceFloorNumber":null,"hasElevator":true,"elevatorRideCount":null,"category":"",)"
              R"("rawPayload":""})");
}

// Goes through dump and parse rather than the Json object itself, so the text form is what must
// survive.
TEST(PlaceJson, FullPlaceRoundTripsThroughText)
{
    const Place place = fullPlace();
    const std::string text = place.toJson().dump();

    EXPECT_EQ(Place::fromJson(Json::parse(text)), place);
    // Key order is part of the stored form and matches the order of the minimal write.
    EXPECT_EQ(keysOf(Json::parse(text)),
              (std::vector<std::string>{"id", "provider", "providerPlaceId", "name", "lat", "lng", "address",
                                        "buildingName", "floorLabel", "floorNumber", "entranceFloorLabel",
                                        "entranceFloorNumber", "hasElevator", "elevatorRideCount", "category",
                                        "rawPayload"}));
}

TEST(PlaceJson, NumbersAreConvertedByTheirRule)
{
    struct Case
    {
        Change change;
        std::function<bool(const Place &)> holds;
    };
    // Integer fields take any JSON number and truncate toward zero: -1.9 gives -1, 1.9 gives 1,
    // -0.5 gives 0, and 1e3 gives 1000. Integer texts at the 64-bit bounds are exact.
    // 9.2233720368547748e18 is the largest double below 2^63, namely 2^63 - 1024 =
    // 9223372036854774784, so it converts. A null hasElevator reads as true and a null address
    // reads as empty.
    const std::vector<Case> cases = {
        {{"lat", "35"}, [](const Place &p) { return p.lat() == 35.0; }},
        {{"lng", "-0.5"}, [](const Place &p) { return p.lng() == -0.5; }},
        {{"floorNumber", "-1.9"}, [](const Place &p) { return p.floorNumber() == -1; }},
        {{"floorNumber", "1.9"}, [](const Place &p) { return p.floorNumber() == 1; }},
        {{"floorNumber", "-0.5"}, [](const Place &p) { return p.floorNumber() == 0; }},
        {{"floorNumber", "null"}, [](const Place &p) { return p.floorNumber() == std::nullopt; }},
        {{"floorNumber", "3"}, [](const Place &p) { return p.floorNumber() == 3; }},
        {{"entranceFloorNumber", "2.0"}, [](const Place &p) { return p.entranceFloorNumber() == 2; }},
        {{"elevatorRideCount", "1e3"}, [](const Place &p) { return p.elevatorRideCount() == 1000; }},
        {{"elevatorRideCount", "9223372036854775807"},
         [](const Place &p) { return p.elevatorRideCount() == int64Max; }},
        {{"floorNumber", "-9223372036854775808"}, [](const Place &p) { return p.floorNumber() == int64Min; }},
        {{"floorNumber", "-9223372036854775808.0"},
         [](const Place &p) { return p.floorNumber() == int64Min; }},
        {{"floorNumber", "9.2233720368547748e18"},
         [](const Place &p) { return p.floorNumber() == 9223372036854774784; }},
        {{"hasElevator", "false"}, [](const Place &p) { return !p.hasElevator(); }},
        {{"hasElevator", "true"}, [](const Place &p) { return p.hasElevator(); }},
        {{"hasElevator", "null"}, [](const Place &p) { return p.hasElevator(); }},
        {{"address", "null"}, [](const Place &p) { return p.address().isEmpty(); }},
    };
    // Each case starts from a fresh parse of the minimal place, so only the one changed key
    // differs.
    for (const Case &c : cases) {
        SCOPED_TRACE(describe(c.change));
        EXPECT_TRUE(c.holds(Place::fromJson(changed(Json::parse(minimalPlace), c.change))));
    }
}

TEST(PlaceJson, WrongOrMissingValuesFailNamingTheKey)
{
    // Required keys may be neither absent nor null. Each key accepts only its own JSON type, so a
    // number for a text, a string for a number, or 0 for a boolean is refused, and rawPayload must
    // be a string even when given an object.
    const std::vector<Change> cases = {
        {"id", nullptr},
        {"id", "null"},
        {"provider", nullptr},
        {"providerPlaceId", "42"},
        {"name", R"(["定食屋"])"},
        {"lat", nullptr},
        {"lng", "null"},
        {"lat", R"("35.6")"},
        {"lng", "true"},
        {"address", "3"},
        {"buildingName", "false"},
        {"floorLabel", "{}"},
        {"entranceFloorLabel", "[]"},
        {"category", "1"},
        {"rawPayload", R"({"Id":"x"})"},
        {"floorNumber", R"("3")"},
        {"floorNumber", "true"},
        {"entranceFloorNumber", "[1]"},
        {"elevatorRideCount", R"("")"},
        {"hasElevator", R"("false")"},
        {"hasElevator", "0"},
        // Numbers without a 64-bit integer value.
        {"floorNumber", "1e300"},
        {"floorNumber", "-1e300"},
        {"floorNumber", "18446744073709551616"},
        {"entranceFloorNumber", "9223372036854775808"},
        {"entranceFloorNumber", "9223372036854775808.0"},
        {"entranceFloorNumber", "9223372036854775807.0"}, // the nearest real is 2^63
        {"elevatorRideCount", "9.3e18"},
        {"elevatorRideCount", "-9.3e18"},
    };
    for (const Change &c : cases) {
        SCOPED_TRACE(describe(c));
        const Json object = changed(Json::parse(minimalPlace), c);
        EXPECT_TRUE(failsNaming<JsonReadError>([&] { Place::fromJson(object); }, c.key));
    }
}

TEST(PlaceJson, ValuesThatAreNotObjectsFail)
{
    // A top-level value other than an object is refused; no key is involved, so only the error
    // type is checked.
    for (const char *text : {"[]", "null", R"("place")", "1", "true"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Place::fromJson(Json::parse(text)), JsonReadError);
    }
}

TEST(PlaceJson, UnknownKeysAreIgnoredAndNotWritten)
{
    Json object = Json::parse(minimalPlace);
    object["rating"] = 4.5;
    object["entryFloorNumber"] = 3; // a base location's key, not a place's

    const Place place = Place::fromJson(object);

    // Shows that entryFloorNumber is not taken as the place's entrance floor.
    EXPECT_EQ(place.entranceFloorNumber(), std::nullopt);
    EXPECT_FALSE(place.toJson().contains("rating"));
    EXPECT_FALSE(place.toJson().contains("entryFloorNumber"));
}

TEST(PlaceJson, RealsReadBackBitForBit)
{
    // Covers negative zero, the smallest subnormal 5e-324, the smallest normal, both finite
    // extremes, and reals with long decimal expansions.
    const std::vector<double> values = {35.68968,
                                        139.69173,
                                        0.1,
                                        1.0 / 3.0,
                                        -0.0,
                                        35.0,
                                        1e300,
                                        5e-324,
                                        2.2250738585072014e-308,
                                        std::numeric_limits<double>::max(),
                                        -std::numeric_limits<double>::max(),
                                        9007199254740993.0,
                                        123456789.12345679};
    for (double value : values) {
        SCOPED_TRACE(value);
        Place::Fields fields = fullPlace().fields();
        fields.lat = value;
        fields.lng = -value;
        // Read back after a text round trip; lng takes the negated value so that both signs are
        // exercised.
        const Place read = Place::fromJson(Json::parse(Place(fields).toJson().dump()));
        // Bit patterns are compared because == would accept 0.0 for -0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read.lat()), std::bit_cast<std::uint64_t>(value));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read.lng()), std::bit_cast<std::uint64_t>(-value));
    }
}

TEST(PlaceJson, NonFiniteCoordinatesFailTheWrite)
{
    for (double value : {nan, infinity, -infinity}) {
        SCOPED_TRACE(value);
        // Each coordinate starts from fresh full fields, so the error must name the one key made
        // non-finite.
        Place::Fields latFields = fullPlace().fields();
        latFields.lat = value;
        EXPECT_TRUE(failsNaming<JsonWriteError>([&] { Place(latFields).toJson(); }, "lat"));
        Place::Fields lngFields = fullPlace().fields();
        lngFields.lng = value;
        EXPECT_TRUE(failsNaming<JsonWriteError>([&] { Place(lngFields).toJson(); }, "lng"));
    }
}

// copyWith with a text argument swaps in the new id and leaves the original untouched.
TEST(PlaceJson, CopyWithChangesOnlyTheId)
{
    const Place place = fullPlace();

    const Place copy = place.copyWith("stored-7");

    Place::Fields expected = place.fields();
    expected.id = "stored-7";
    EXPECT_EQ(copy.fields(), expected);
    EXPECT_EQ(place.id(), QStringLiteral("yahoo-8a3f0c21"));
}

// ---------------------------------------------------------------------------------------------------------
// BaseLocation

const char *const minimalBase = R"({"id":"1767000000000","name":"本社ビル","lat":35.6895,"lng":139.6917})";

// Absent optional keys read as no floor numbers, hasElevator true and an empty memo, and the write
// emits eleven keys in a fixed order.
TEST(BaseLocationJson, MinimalObjectReadsDefaultsAndWritesEveryElevenKeys)
{
    const BaseLocation base = BaseLocation::fromJson(Json::parse(minimalBase));

    EXPECT_EQ(base.floorNumber(), std::nullopt);
    EXPECT_EQ(base.entryFloorNumber(), std::nullopt);
    EXPECT_EQ(base.elevatorRideCount(), std::nullopt);
    EXPECT_TRUE(base.hasElevator());
    EXPECT_EQ(base.memo(), QString());
    EXPECT_EQ(base.toJson().dump(),
              R"({"id":"1767000000000","name":"本社ビル","lat":35.6895,"lng":139.6917,"floorLabel":"",)"
              R"("floorNumber":null,"entryFloorLabel":"","entryFloorNumber":null,"hasElevator":true,)"
              R"("elevatorRideCount":null,"memo":""})");
}

TEST(BaseLocationJson, FullBaseRoundTripsThroughText)
{
    // Every field differs from its default, including a negative entry floor.
    const BaseLocation base({
        .id = "1767000000000",
        .name = "新宿センタービル",
        .lat = 35.6919,
        .lng = 139.6968,
        .floorLabel = "12F",
        .floorNumber = 12,
        .entryFloorLabel = "B1",
        .entryFloorNumber = -1,
        .hasElevator = false,
        .elevatorRideCount = 2,
        .memo = "北側エレベーター",
    });

    EXPECT_EQ(BaseLocation::fromJson(Json::parse(base.toJson().dump())), base);
}

TEST(BaseLocationJson, ReadsEntryKeysNotThePlaceEntranceKeys)
{
    // The place's entrance keys are given alongside the base's entry keys. Only the entry keys are
    // read, -1.5 truncates to -1, and the entrance keys are not written back.
    Json object = Json::parse(minimalBase);
    object["entranceFloorLabel"] = "1F";
    object["entranceFloorNumber"] = 1;
    object["entryFloorLabel"] = "B1";
    object["entryFloorNumber"] = -1.5;

    const BaseLocation base = BaseLocation::fromJson(object);

    EXPECT_EQ(base.entryFloorLabel(), QStringLiteral("B1"));
    EXPECT_EQ(base.entryFloorNumber(), -1);
    EXPECT_FALSE(base.toJson().contains("entranceFloorNumber"));
}

TEST(BaseLocationJson, WrongOrMissingValuesFailNamingTheKey)
{
    // The same rules as for places apply: required keys, strict JSON types, and integers that must
    // fit in 64 bits.
    const std::vector<Change> cases = {
        {"id", nullptr},
        {"name", "null"},
        {"name", "7"},
        {"lat", nullptr},
        {"lng", R"("139.69")"},
        {"floorLabel", "12"},
        {"entryFloorLabel", "true"},
        {"memo", "[]"},
        {"floorNumber", R"("12")"},
        {"entryFloorNumber", "false"},
        {"elevatorRideCount", "1e300"},
        {"floorNumber", "18446744073709551616"},
        {"hasElevator", R"("true")"},
        {"hasElevator", "1"},
    };
    for (const Change &c : cases) {
        SCOPED_TRACE(describe(c));
        const Json object = changed(Json::parse(minimalBase), c);
        EXPECT_TRUE(failsNaming<JsonReadError>([&] { BaseLocation::fromJson(object); }, c.key));
    }
}

TEST(BaseLocationJson, NonFiniteCoordinatesFailTheWrite)
{
    // Starts from a minimal base that was read successfully, so only lng is non-finite.
    const BaseLocation base = BaseLocation::fromJson(Json::parse(minimalBase));
    BaseLocation::Fields fields = base.fields();
    fields.lng = nan;
    EXPECT_TRUE(failsNaming<JsonWriteError>([&] { BaseLocation(fields).toJson(); }, "lng"));
}

// ---------------------------------------------------------------------------------------------------------
// LunchChallengeRecord

// A record as the store holds it: Japanese texts, microseconds, a snapshot with keys that places do not have.
TEST(LunchChallengeRecordJson, StoredRecordIsWrittenBackTextForText)
{
    // Comparing dump(2) to the fixture demands the same key order, escapes and number digits as
    // the stored file.
    const std::string stored = readFixture("stored_record.json");

    const LunchChallengeRecord record = LunchChallengeRecord::fromJson(Json::parse(stored));

    EXPECT_EQ(record.toJson().dump(2), stored);
}

TEST(LunchChallengeRecordJson, StoredRecordReadsEveryField)
{
    const LunchChallengeRecord record =
        LunchChallengeRecord::fromJson(Json::parse(readFixture("stored_record.json")));

    EXPECT_EQ(record.id(), QStringLiteral("1767324645123456"));
    EXPECT_EQ(record.baseLocationId(), QStringLiteral("1767000000000"));
    EXPECT_EQ(record.placeId(), QStringLiteral("yahoo-8a3f0c21"));
    // The fixture's time carries microseconds, 123456, beyond millisecond precision.
    EXPECT_EQ(record.visitedAt(), PreciseDateTime::fromDateTime(QDate(2026, 1, 2), 12, 30, 45, 123456));
    EXPECT_EQ(record.timeLimitMinutes(), 60);
    EXPECT_EQ(record.dineType(), DineType::dineIn);
    EXPECT_EQ(record.menu(), QStringLiteral("味玉らーめん（大盛り）"));
    EXPECT_EQ(record.price(), 980);
    EXPECT_EQ(record.paymentMethod(), QStringLiteral("PayPay"));
    EXPECT_EQ(record.memo(), QStringLiteral("12時前に入店。行列なし。\n次は\"つけ麺\"を試す。"));
    EXPECT_EQ(record.straightLineDistanceMeters(), 148.0353235084581);
    EXPECT_EQ(record.routeDistanceMeters(), 210.5);
    EXPECT_EQ(record.baseVerticalFloors(), 11);
    EXPECT_EQ(record.placeVerticalFloors(), 2);
    EXPECT_EQ(record.difficultyScore(), 496.5);
    EXPECT_EQ(record.scoreVersion(), 2);
    // The snapshot is kept as given, so keys a Place does not have, such as rating, tags and
    // openingHours, stay in it.
    EXPECT_EQ(keysOf(record.placeSnapshot()),
              (std::vector<std::string>{
                  "id", "provider", "providerPlaceId", "name", "rating", "lat", "lng", "address",
                  "buildingName", "floorLabel", "floorNumber", "entranceFloorLabel", "entranceFloorNumber",
                  "hasElevator", "elevatorRideCount", "category", "tags", "rawPayload", "openingHours"}));

    // Views rebuild the place from the snapshot with the place rules.
    const Place place = Place::fromJson(record.placeSnapshot());
    EXPECT_EQ(place.id(), record.placeId());
    EXPECT_EQ(place.floorNumber(), -1);
    EXPECT_FALSE(place.hasElevator());
}

TEST(LunchChallengeRecordJson, BothReadOverloadsGiveTheSameRecord)
{
    const Json object = Json::parse(readFixture("stored_record.json"));
    // One overload takes an rvalue Json and the other a const reference; a copy is moved so that
    // object stays intact for the second call.
    Json movable = object;

    EXPECT_EQ(LunchChallengeRecord::fromJson(std::move(movable)), LunchChallengeRecord::fromJson(object));
}

TEST(LunchChallengeRecordJson, FailedReadLeavesAMovedFromObjectWhole)
{
    Json object = Json::parse(readFixture("stored_record.json"));
    // Removing scoreVersion makes the read fail after it has begun. The moved-from object must
    // then equal its copy, so the move overload must not consume the object unless the read
    // succeeds.
    object.erase("scoreVersion");
    const Json before = object;

    EXPECT_THROW(LunchChallengeRecord::fromJson(std::move(object)), JsonReadError);
    EXPECT_EQ(object, before);
}

TEST(LunchChallengeRecordJson, EarlierStoredFormIsWrittenInTheCurrentForm)
{
    const LunchChallengeRecord record =
        LunchChallengeRecord::fromJson(Json::parse(readFixture("legacy_record.json")));

    // The earlier form's single distance fills both newer distances, a price of none reads as
    // nullopt, scoreVersion stays 1, and the write follows the current key set.
    EXPECT_EQ(record.straightLineDistanceMeters(), 420.0);
    EXPECT_EQ(record.routeDistanceMeters(), 420.0);
    EXPECT_EQ(record.price(), std::nullopt);
    EXPECT_EQ(record.scoreVersion(), 1);
    EXPECT_EQ(record.toJson().dump(2), readFixture("legacy_record_written.json"));
}

TEST(LunchChallengeRecordJson, DistancesFallBackToTheEarlierSingleDistanceOnly)
{
    struct Case
    {
        const char *straightLine; // JSON value text, or nullptr when the key is absent
        const char *route;
        const char *horizontal;
        double expectedStraightLine;
        double expectedRoute;
    };
    // horizontalDistanceMeters fills a distance only when that distance's own key is absent or
    // null. Row {"300", "null", "420"}: the straight line keeps 300 and the route falls back to
    // 420. Row {"300", "null", absent}: no fallback exists, so the route reads 0.
    const std::vector<Case> cases = {
        {nullptr, nullptr, "420", 420.0, 420.0},
        {"null", "null", "420.5", 420.5, 420.5},
        {"300", "null", nullptr, 300.0, 0.0}, // the straight-line distance is no fallback for the route
        {"300", nullptr, "null", 300.0, 0.0},
        {"300", "null", "420", 300.0, 420.0},
        {nullptr, "250", nullptr, 0.0, 250.0},
        {"300", "250", "420", 300.0, 250.0},
        {"0", "0", "420", 0.0, 0.0}, // zero is a value, not a missing distance
        {nullptr, nullptr, nullptr, 0.0, 0.0},
        {"148.0353235084581", "210.5", nullptr, 148.0353235084581, 210.5},
    };
    const Json stored = Json::parse(readFixture("stored_record.json"));
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.straightLine ? c.straightLine : "absent") << ", " << (c.route ? c.route : "absent")
                     << ", " << (c.horizontal ? c.horizontal : "absent"));
        // Each call erases its key when the case gives nullptr, so absent and null are tested
        // separately.
        Json object = changed(stored, {"straightLineDistanceMeters", c.straightLine});
        object = changed(object, {"routeDistanceMeters", c.route});
        object = changed(object, {"horizontalDistanceMeters", c.horizontal});

        const LunchChallengeRecord record = LunchChallengeRecord::fromJson(object);

        EXPECT_EQ(record.straightLineDistanceMeters(), c.expectedStraightLine);
        EXPECT_EQ(record.routeDistanceMeters(), c.expectedRoute);
        const Json written = record.toJson();
        // The earlier key is never written, whatever was read.
        EXPECT_FALSE(written.contains("horizontalDistanceMeters"));
        EXPECT_EQ(written["straightLineDistanceMeters"], c.expectedStraightLine);
        EXPECT_EQ(written["routeDistanceMeters"], c.expectedRoute);
    }
}

TEST(LunchChallengeRecordJson, LenientKeysReadTheirDefaults)
{
    // menu, paymentMethod and baseVerticalFloors are removed, while memo, price and
    // placeVerticalFloors are set to null. This shows that absence and null give the same
    // defaults: empty texts, no price and zero floors.
    Json object = Json::parse(readFixture("stored_record.json"));
    for (const char *key : {"menu", "paymentMethod", "baseVerticalFloors"})
        object.erase(key);
    for (const char *key : {"memo", "price", "placeVerticalFloors"})
        object[key] = nullptr;

    const LunchChallengeRecord record = LunchChallengeRecord::fromJson(object);

    EXPECT_EQ(record.menu(), QString());
    EXPECT_EQ(record.paymentMethod(), QString());
    EXPECT_EQ(record.memo(), QString());
    EXPECT_EQ(record.price(), std::nullopt);
    EXPECT_EQ(record.baseVerticalFloors(), 0);
    EXPECT_EQ(record.placeVerticalFloors(), 0);
    // On write, the defaults are stored as values rather than dropped: an empty menu, a null price
    // and zero floors.
    const Json written = record.toJson();
    EXPECT_EQ(written["menu"], "");
    EXPECT_TRUE(written["price"].is_null());
    EXPECT_EQ(written["baseVerticalFloors"], 0);
}

TEST(LunchChallengeRecordJson, NumbersAreConvertedByTheirRule)
{
    struct Case
    {
        Change change;
        std::function<bool(const LunchChallengeRecord &)> holds;
    };
    using R = LunchChallengeRecord;
    // Integer fields truncate reals toward zero, so 45.9 gives 45 and -3.7 gives -3. A visitedAt
    // text holding only a date is accepted and equals PreciseDateTime(QDate(2026, 1, 2), 0). An
    // integer difficultyScore reads as a real.
    const std::vector<Case> cases = {
        {{"timeLimitMinutes", "45.9"}, [](const R &r) { return r.timeLimitMinutes() == 45; }},
        {{"price", "-1.9"}, [](const R &r) { return r.price() == -1; }},
        {{"price", "980.99"}, [](const R &r) { return r.price() == 980; }},
        {{"baseVerticalFloors", "2.5"}, [](const R &r) { return r.baseVerticalFloors() == 2; }},
        {{"placeVerticalFloors", "-3.7"}, [](const R &r) { return r.placeVerticalFloors() == -3; }},
        {{"scoreVersion", "2.0"}, [](const R &r) { return r.scoreVersion() == 2; }},
        {{"scoreVersion", "1"}, [](const R &r) { return r.scoreVersion() == 1; }},
        {{"difficultyScore", "686"}, [](const R &r) { return r.difficultyScore() == 686.0; }},
        {{"straightLineDistanceMeters", "300"},
         [](const R &r) { return r.straightLineDistanceMeters() == 300.0; }},
        {{"dineType", R"("takeout")"}, [](const R &r) { return r.dineType() == DineType::takeout; }},
        {{"visitedAt", R"("2026-01-02")"},
         [](const R &r) { return r.visitedAt() == PreciseDateTime(QDate(2026, 1, 2), 0); }},
    };
    // Every case changes one key of the stored fixture, which is otherwise valid.
    const Json stored = Json::parse(readFixture("stored_record.json"));
    for (const Case &c : cases) {
        SCOPED_TRACE(describe(c.change));
        EXPECT_TRUE(c.holds(LunchChallengeRecord::fromJson(changed(stored, c.change))));
    }
}

TEST(LunchChallengeRecordJson, WrongOrMissingValuesFailNamingTheKey)
{
    // The unchanged fixture reads successfully, so each single change alone must cause the refusal
    // and name its key. The date 2026-02-30 has the right shape but names no real day.
    const std::vector<Change> cases = {
        // Required keys, absent or null.
        {"id", nullptr},
        {"baseLocationId", "null"},
        {"placeId", nullptr},
        {"placeSnapshot", nullptr},
        {"placeSnapshot", "null"},
        {"visitedAt", nullptr},
        {"timeLimitMinutes", "null"},
        {"dineType", nullptr},
        {"difficultyScore", nullptr},
        {"scoreVersion", nullptr},
        {"scoreVersion", "null"},
        // Other JSON types than the rule allows.
        {"id", "1767324645123456"},
        {"placeSnapshot", "[]"},
        {"placeSnapshot", R"("{\"id\":\"p1\"}")"},
        {"visitedAt", "1767324645123"},
        {"timeLimitMinutes", R"("60")"},
        {"dineType", "0"},
        {"menu", "5"},
        {"price", R"("980")"},
        {"paymentMethod", "{}"},
        {"memo", "false"},
        {"straightLineDistanceMeters", R"("148.0")"},
        {"routeDistanceMeters", "true"},
        {"baseVerticalFloors", R"("11")"},
        {"placeVerticalFloors", "[2]"},
        {"difficultyScore", R"("496.5")"},
        {"scoreVersion", R"("2")"},
        // Texts that are not a date-time or a dine type.
        {"visitedAt", R"("yesterday")"},
        {"visitedAt", R"("2026-02-30T12:00:00.000")"},
        {"visitedAt", R"("")"},
        // Readable text whose UTC date would have no written form: the record could never be stored again.
        {"visitedAt", R"("-999999-01-01T00:30+01:00")"},
        {"dineType", R"("DineType.dineIn")"},
        {"dineType", R"("dinein")"},
        {"dineType", R"("takeOut")"},
        {"dineType", R"("")"},
        // Numbers without a 64-bit integer value.
        {"timeLimitMinutes", "1e300"},
        {"price", "18446744073709551616"},
        {"scoreVersion", "9223372036854775808"},
        {"baseVerticalFloors", "-1e19"},
    };
    const Json stored = Json::parse(readFixture("stored_record.json"));
    for (const Change &c : cases) {
        SCOPED_TRACE(describe(c));
        const Json object = changed(stored, c);
        EXPECT_TRUE(failsNaming<JsonReadError>([&] { LunchChallengeRecord::fromJson(object); }, c.key));
    }
}

TEST(LunchChallengeRecordJson, EarlierDistanceOfAnotherTypeFailsWhenItIsRead)
{
    // In the earlier form the newer distance keys are absent, so the fallback reads
    // horizontalDistanceMeters, and its string value is refused with its key named.
    Json object = Json::parse(readFixture("legacy_record.json"));
    object["horizontalDistanceMeters"] = "420";

    EXPECT_TRUE(failsNaming<JsonReadError>([&] { LunchChallengeRecord::fromJson(object); },
                                           "horizontalDistanceMeters"));
}

TEST(LunchChallengeRecordJson, ValuesThatAreNotObjectsFail)
{
    for (const char *text : {"[]", "null", R"("record")", "0"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(LunchChallengeRecord::fromJson(Json::parse(text)), JsonReadError);
    }
}

// Reads the fixture afresh on each call, giving every case its own valid fields to change.
LunchChallengeRecord storedRecord()
{
    return LunchChallengeRecord::fromJson(Json::parse(readFixture("stored_record.json")));
}

TEST(LunchChallengeRecordJson, NonFiniteRealsFailTheWrite)
{
    using Setter = void (*)(LunchChallengeRecord::Fields &, double);
    // Captureless lambdas convert to the Setter function pointer. Each one pairs a real field with
    // the key its write error must name.
    const std::vector<std::pair<const char *, Setter>> fields = {
        {"straightLineDistanceMeters",
         [](LunchChallengeRecord::Fields &f, double v) { f.straightLineDistanceMeters = v; }},
        {"routeDistanceMeters", [](LunchChallengeRecord::Fields &f, double v) { f.routeDistanceMeters = v; }},
        {"difficultyScore", [](LunchChallengeRecord::Fields &f, double v) { f.difficultyScore = v; }},
    };
    for (const auto &[key, set] : fields) {
        for (double value : {nan, infinity, -infinity}) {
            SCOPED_TRACE(::testing::Message() << key << " = " << value);
            // Fresh fields for every value, so exactly one real is non-finite per write.
            LunchChallengeRecord::Fields changedFields = storedRecord().fields();
            set(changedFields, value);
            EXPECT_TRUE(
                failsNaming<JsonWriteError>([&] { LunchChallengeRecord(changedFields).toJson(); }, key));
        }
    }
}

TEST(LunchChallengeRecordJson, VisitTimesWithoutAReadableFormFailTheWrite)
{
    // A default PreciseDateTime is unset. QDate has no year 0, so Qt year -1000001 is the year
    // -1000000 of the label. None of these has a written form, so each write fails naming
    // visitedAt.
    const std::vector<std::pair<const char *, PreciseDateTime>> cases = {
        {"unset", PreciseDateTime()},
        {"year 1000000", PreciseDateTime(QDate(1000000, 1, 1), 0)},
        {"year -1000000", PreciseDateTime(QDate(-1000001, 1, 1), 0)},
    };
    for (const auto &[name, visitedAt] : cases) {
        SCOPED_TRACE(name);
        LunchChallengeRecord::Fields fields = storedRecord().fields();
        fields.visitedAt = visitedAt;
        EXPECT_TRUE(failsNaming<JsonWriteError>([&] { LunchChallengeRecord(fields).toJson(); }, "visitedAt"));
    }
}

TEST(LunchChallengeRecordJson, VisitTimesAreWrittenInTheirZone)
{
    // Fractions are written as three digits when the microseconds are whole milliseconds (7000
    // gives .007) and as six otherwise (7 gives .000007). The default zone has no suffix and
    // Zone::utc ends in Z. Each text must read back to an equal value.
    const std::vector<std::pair<PreciseDateTime, std::string>> cases = {
        {PreciseDateTime::fromDateTime(QDate(2026, 1, 2), 12, 5, 0, 0), "2026-01-02T12:05:00.000"},
        {PreciseDateTime::fromDateTime(QDate(2026, 1, 2), 12, 5, 0, 7000), "2026-01-02T12:05:00.007"},
        {PreciseDateTime::fromDateTime(QDate(2026, 1, 2), 12, 5, 0, 7), "2026-01-02T12:05:00.000007"},
        {PreciseDateTime::fromDateTime(QDate(2026, 1, 2), 3, 5, 0, 0, PreciseDateTime::Zone::utc),
         "2026-01-02T03:05:00.000Z"},
    };
    for (const auto &[visitedAt, text] : cases) {
        SCOPED_TRACE(text);
        LunchChallengeRecord::Fields fields = storedRecord().fields();
        fields.visitedAt = visitedAt;
        const Json written = LunchChallengeRecord(fields).toJson();
        EXPECT_EQ(written["visitedAt"], text);
        EXPECT_EQ(LunchChallengeRecord::fromJson(written).visitedAt(), visitedAt);
    }
}

TEST(LunchChallengeRecordJson, RescoredCopyReplacesTheFiveMeasuresAndTheVersionOnly)
{
    Json object = Json::parse(readFixture("stored_record.json"));
    // Starts from version 1 so that the copy's change to the current version is visible.
    object["scoreVersion"] = 1;
    const LunchChallengeRecord record = LunchChallengeRecord::fromJson(object);

    // The arguments are base floors, place floors, score, route distance and straight-line
    // distance, in that order, as the expected fields show. The version becomes
    // currentScoreVersion, 2, while the original keeps 1.
    const LunchChallengeRecord copy = record.copyWith(3, 4, 777.25, 333.5, 222.75);

    LunchChallengeRecord::Fields expected = record.fields();
    expected.baseVerticalFloors = 3;
    expected.placeVerticalFloors = 4;
    expected.difficultyScore = 777.25;
    expected.routeDistanceMeters = 333.5;
    expected.straightLineDistanceMeters = 222.75;
    expected.scoreVersion = currentScoreVersion;
    EXPECT_EQ(copy.fields(), expected);
    EXPECT_EQ(copy.scoreVersion(), 2);
    EXPECT_EQ(record.scoreVersion(), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Compact text written straight from the fields (the store's fast path)

template<typename Record> std::string compactText(const Record &record)
{
    // Appends to an empty buffer, so the result is exactly the record's compact text.
    QByteArray out;
    record.appendCompactJson(out);
    return out.toStdString();
}

// The store writes records without building their JSON objects; the text must still be the library's own
// dump of toJson, byte for byte: escapes, non-ASCII, lone surrogates, and the digits of every real.
TEST(CompactRecordText, IsTheDumpOfTheJsonObject)
{
    // 0xD83D is a high surrogate left without its low half, so the text is not valid UTF-16.
    QString loneSurrogate = QStringLiteral("末尾");
    loneSurrogate.append(QChar(0xD83D));
    // Holds quotes, backslash, slash, every short escape, the control characters at both ends of
    // JSON's escaped range, DEL and an emoji.
    const QString escapes = QString::fromUtf8("\"引用\" \\ / \b\t\n\f\r \x01 \x1f \x7f 🍜 ");
    // The field sets include the full and minimal places, extreme integers and reals, and
    // designated-initializer sets that leave every other field at its default.
    const std::vector<Place::Fields> places = {
        fullPlace().fields(),
        Place::fromJson(Json::parse(minimalPlace)).fields(),
        {.id = escapes,
         .provider = loneSurrogate,
         .name = "",
         .lat = -0.0,
         .lng = 5e-324,
         .floorNumber = int64Min,
         .entranceFloorNumber = int64Max,
         .rawPayload = escapes},
        {.id = "p", .lat = 1e21, .lng = 1e-7, .address = "1.7976931348623157e308"},
        {.id = "p", .lat = 35.0, .lng = 123456789012345680.0, .hasElevator = true},
        {.id = "p", .lat = -1.7976931348623157e308, .lng = 0.1},
    };
    for (const Place::Fields &fields : places) {
        const Place place(fields);
        // The dump is streamed after the assertion so that a mismatch shows the expected text.
        EXPECT_EQ(compactText(place), place.toJson().dump()) << place.toJson().dump();
    }

    // The snapshot holds the largest unsigned 64-bit value, the smallest signed one, and reals
    // written in several forms such as 1E3 and 35.0. The compact writer must reproduce the
    // library's own digits for them, not the input text.
    const Json snapshot = Json::parse(
        R"({"id":"p","name":"麺\"\\\u0001\u001f\u007f/","big":18446744073709551615,"min":-9223372036854775808,)"
        R"("reals":[1e+300,-0.0,5e-324,0.30000000000000004,35.0,1E3],"nested":[[],{},null,true,false,[{"a":[1]}]],)"
        R"("empty":"","unicode":"\ud83c\udf5c"})");
    LunchChallengeRecord::Fields record =
        LunchChallengeRecord::fromJson(Json::parse(readFixture("stored_record.json"))).fields();
    // Each snapshot (the stored one, the crafted one and an empty object) is written with the
    // escape-laden memo, the lone-surrogate menu and a null price.
    for (const Json &placeSnapshot : {record.placeSnapshot, snapshot, Json::object()}) {
        record.placeSnapshot = placeSnapshot;
        record.memo = escapes;
        record.menu = loneSurrogate;
        record.price = std::nullopt;
        const LunchChallengeRecord value(record);
        EXPECT_EQ(compactText(value), value.toJson().dump()) << value.toJson().dump();
    }
}

TEST(CompactRecordText, FailsWhereTheJsonObjectOrItsDumpFails)
{
    LunchChallengeRecord::Fields fields =
        LunchChallengeRecord::fromJson(Json::parse(readFixture("stored_record.json"))).fields();
    // Requires toJson plus dump to fail, then requires the compact writer to throw an error with
    // the same message.
    const auto sameFailure = [](const LunchChallengeRecord &record) {
        std::string expected = "no failure";
        try {
            (void)record.toJson().dump();
        } catch (const std::exception &error) {
            expected = error.what();
        }
        std::string actual = "no failure";
        try {
            (void)compactText(record);
        } catch (const std::exception &error) {
            actual = error.what();
        }
        EXPECT_NE(expected, "no failure");
        EXPECT_EQ(actual, expected);
    };

    // A snapshot text that is not UTF-8 can only be refused by the library's serializer.
    LunchChallengeRecord::Fields invalidUtf8 = fields;
    // Each case changes its own copy of the valid fields, so exactly one cause of failure is
    // present.
    invalidUtf8.placeSnapshot["name"] = std::string("麺\xff");
    sameFailure(LunchChallengeRecord(invalidUtf8));
    LunchChallengeRecord::Fields encodedSurrogate = fields;
    encodedSurrogate.placeSnapshot["name"] = std::string("\xed\xa0\x80");
    sameFailure(LunchChallengeRecord(encodedSurrogate));

    LunchChallengeRecord::Fields nonFinite = fields;
    // These two cases fail in toJson itself, before any dump, and the compact writer must fail
    // with the same message.
    nonFinite.routeDistanceMeters = nan;
    sameFailure(LunchChallengeRecord(nonFinite));
    LunchChallengeRecord::Fields noVisitTime = fields;
    noVisitTime.visitedAt = PreciseDateTime();
    sameFailure(LunchChallengeRecord(noVisitTime));
}

// ---------------------------------------------------------------------------------------------------------
// DineType

TEST(DineTypeNames, StoredNamesAndTextForms)
{
    // The stored name is the bare enumerator, while the text form adds the DineType. prefix; the
    // numeric values 0 and 1 are fixed as well.
    EXPECT_EQ(dineTypeName(DineType::dineIn), QStringLiteral("dineIn"));
    EXPECT_EQ(dineTypeName(DineType::takeout), QStringLiteral("takeout"));
    EXPECT_EQ(dineTypeText(DineType::dineIn), QStringLiteral("DineType.dineIn"));
    EXPECT_EQ(dineTypeText(DineType::takeout), QStringLiteral("DineType.takeout"));
    EXPECT_EQ(int(DineType::dineIn), 0);
    EXPECT_EQ(int(DineType::takeout), 1);
}

TEST(DineTypeNames, OnlyTheExactNameIsKnown)
{
    // Matching is exact: a change of case, a leading space, the text form and the empty string all
    // give no value.
    const std::vector<std::pair<const char16_t *, std::optional<DineType>>> cases = {
        {u"dineIn", DineType::dineIn}, {u"takeout", DineType::takeout}, {u"DineIn", std::nullopt},
        {u"TAKEOUT", std::nullopt},    {u" takeout", std::nullopt},     {u"DineType.takeout", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        EXPECT_EQ(dineTypeFromName(name), expected);
    }
}

} // namespace
} // namespace noonstride
