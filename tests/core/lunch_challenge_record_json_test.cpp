// LunchChallengeRecord: reading and writing its stored form, and re-scored copies.
#include "record_json_test_support.h"
#include "records/score_version.h"

namespace noonstride {
namespace {

using namespace test;

// A record as the store holds it: Japanese texts, microseconds, a snapshot with keys that places do not have.
TEST(LunchChallengeRecordJson, StoredRecordIsWrittenBackTextForText)
{
    const std::string stored = readFixture("stored_record.json");

    const LunchChallengeRecord record = LunchChallengeRecord::fromJson(Json::parse(stored));

    // The two-space dump must equal the fixture byte for byte. That means key order, number text
    // and the escaping of the Japanese texts must all survive a read and a write.
    EXPECT_EQ(record.toJson().dump(2), stored);
}

TEST(LunchChallengeRecordJson, StoredRecordReadsEveryField)
{
    const LunchChallengeRecord record =
        LunchChallengeRecord::fromJson(Json::parse(readFixture("stored_record.json")));

    EXPECT_EQ(record.id(), QStringLiteral("1767324645123456"));
    EXPECT_EQ(record.baseLocationId(), QStringLiteral("1767000000000"));
    EXPECT_EQ(record.placeId(), QStringLiteral("yahoo-8a3f0c21"));
    // The microseconds (123456) must survive the read and not be rounded to milliseconds.
    EXPECT_EQ(record.visitedAt(), PreciseDateTime::fromDateTime(QDate(2026, 1, 2), 12, 30, 45, 123456));
    EXPECT_EQ(record.timeLimitMinutes(), 60);
    EXPECT_EQ(record.dineType(), DineType::dineIn);
    EXPECT_EQ(record.menu(), QStringLiteral("味玉らーめん（大盛り）"));
    EXPECT_EQ(record.price(), 980);
    EXPECT_EQ(record.paymentMethod(), QStringLiteral("PayPay"));
    EXPECT_EQ(record.memo(), QStringLiteral("12時前に入店。行列なし。\n次は\"つけ麺\"を試す。"));
    // The comparison is exact, so the stored double must read back to the same bits.
    EXPECT_EQ(record.straightLineDistanceMeters(), 148.0353235084581);
    EXPECT_EQ(record.routeDistanceMeters(), 210.5);
    EXPECT_EQ(record.baseVerticalFloors(), 11);
    EXPECT_EQ(record.placeVerticalFloors(), 2);
    EXPECT_EQ(record.difficultyScore(), 496.5);
    EXPECT_EQ(record.scoreVersion(), 2);
    // Snapshot keys stay in their stored order, including those a Place does not use.
    EXPECT_EQ(keysOf(record.placeSnapshot()),
              (std::vector<std::string>{
                  "id", "provider", "providerPlaceId", "name", "rating", "lat", "lng", "address",
                  "buildingName", "floorLabel", "floorNumber", "entranceFloorLabel", "entranceFloorNumber",
                  "hasElevator", "elevatorRideCount", "category", "tags", "rawPayload", "openingHours"}));

    // Views rebuild the place from the snapshot with the place rules.
    const Place place = Place::fromJson(record.placeSnapshot());
    // The place id inside the snapshot matches the record's placeId.
    EXPECT_EQ(place.id(), record.placeId());
    EXPECT_EQ(place.floorNumber(), -1);
    EXPECT_FALSE(place.hasElevator());
}

TEST(LunchChallengeRecordJson, BothReadOverloadsGiveTheSameRecord)
{
    const Json object = Json::parse(readFixture("stored_record.json"));
    Json movable = object;

    // The rvalue overload must produce a record equal to the one built from the const reference.
    EXPECT_EQ(LunchChallengeRecord::fromJson(std::move(movable)), LunchChallengeRecord::fromJson(object));
}

TEST(LunchChallengeRecordJson, FailedReadLeavesAMovedFromObjectWhole)
{
    Json object = Json::parse(readFixture("stored_record.json"));
    // scoreVersion is required, so the read below fails.
    object.erase("scoreVersion");
    const Json before = object;

    EXPECT_THROW(LunchChallengeRecord::fromJson(std::move(object)), JsonReadError);
    // After the failed read, the object passed by rvalue must still equal its copy, so the move
    // overload must not consume it before the read succeeds.
    EXPECT_EQ(object, before);
}

TEST(LunchChallengeRecordJson, EarlierStoredFormIsWrittenInTheCurrentForm)
{
    const LunchChallengeRecord record =
        LunchChallengeRecord::fromJson(Json::parse(readFixture("legacy_record.json")));

    // In the earlier form, both distances read as 420, price is absent and the score version is 1.
    EXPECT_EQ(record.straightLineDistanceMeters(), 420.0);
    EXPECT_EQ(record.routeDistanceMeters(), 420.0);
    EXPECT_EQ(record.price(), std::nullopt);
    EXPECT_EQ(record.scoreVersion(), 1);
    // The record is written back in the current form and must match the second fixture exactly.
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
    // horizontalDistanceMeters fills a distance only when that distance is absent or null. A
    // distance left missing becomes 0. For example, straight 300, route null and horizontal 420
    // give 300 and 420, while straight 300 with route null and no horizontal give 300 and 0.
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
        Json object = changed(stored, {"straightLineDistanceMeters", c.straightLine});
        object = changed(object, {"routeDistanceMeters", c.route});
        object = changed(object, {"horizontalDistanceMeters", c.horizontal});

        const LunchChallengeRecord record = LunchChallengeRecord::fromJson(object);

        EXPECT_EQ(record.straightLineDistanceMeters(), c.expectedStraightLine);
        EXPECT_EQ(record.routeDistanceMeters(), c.expectedRoute);
        const Json written = record.toJson();
        // The earlier key is never written, so a re-read takes the two current distances as they
        // are.
        EXPECT_FALSE(written.contains("horizontalDistanceMeters"));
        EXPECT_EQ(written["straightLineDistanceMeters"], c.expectedStraightLine);
        EXPECT_EQ(written["routeDistanceMeters"], c.expectedRoute);
    }
}

TEST(LunchChallengeRecordJson, LenientKeysReadTheirDefaults)
{
    Json object = Json::parse(readFixture("stored_record.json"));
    // menu, paymentMethod and baseVerticalFloors are removed; memo, price and placeVerticalFloors
    // are set to null. Texts become empty, price stays absent and floors become 0.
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
    // When written back, the empty texts appear as "", the absent price as null rather than an
    // omitted key, and the floors as 0.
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
    // Integer fields keep only the whole part, truncated toward zero: 45.9 gives 45, -1.9 gives -1
    // and -3.7 gives -3. 2.0 is accepted as version 2. A date with no time reads as
    // PreciseDateTime(date, 0).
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
    const Json stored = Json::parse(readFixture("stored_record.json"));
    for (const Case &c : cases) {
        SCOPED_TRACE(describe(c.change));
        EXPECT_TRUE(c.holds(LunchChallengeRecord::fromJson(changed(stored, c.change))));
    }
}

TEST(LunchChallengeRecordJson, WrongOrMissingValuesFailNamingTheKey)
{
    // Every case must throw JsonReadError naming the changed key. The cases cover required keys
    // that are absent or null, values of the wrong JSON type (numbers given as strings and the
    // reverse), texts that are not a real date-time such as 30 February, and numbers without a
    // 64-bit integer value, such as 2^64, 2^63 or 1e300.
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
    Json object = Json::parse(readFixture("legacy_record.json"));
    // The legacy fixture relies on this fallback, so the key is read and a string there fails,
    // naming horizontalDistanceMeters.
    object["horizontalDistanceMeters"] = "420";

    EXPECT_TRUE(failsNaming<JsonReadError>([&] { LunchChallengeRecord::fromJson(object); },
                                           "horizontalDistanceMeters"));
}

TEST(LunchChallengeRecordJson, ValuesThatAreNotObjectsFail)
{
    // Arrays, null, strings and numbers at the top level are all rejected.
    for (const char *text : {"[]", "null", R"("record")", "0"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(LunchChallengeRecord::fromJson(Json::parse(text)), JsonReadError);
    }
}

LunchChallengeRecord storedRecord()
{
    // The fixture is parsed again on every call, so each use gets a fresh record.
    return LunchChallengeRecord::fromJson(Json::parse(readFixture("stored_record.json")));
}

TEST(LunchChallengeRecordJson, NonFiniteRealsFailTheWrite)
{
    using Setter = void (*)(LunchChallengeRecord::Fields &, double);
    // Each double field set to NaN, +infinity or -infinity must make toJson throw JsonWriteError
    // naming that field.
    const std::vector<std::pair<const char *, Setter>> fields = {
        {"straightLineDistanceMeters",
         [](LunchChallengeRecord::Fields &f, double v) { f.straightLineDistanceMeters = v; }},
        {"routeDistanceMeters", [](LunchChallengeRecord::Fields &f, double v) { f.routeDistanceMeters = v; }},
        {"difficultyScore", [](LunchChallengeRecord::Fields &f, double v) { f.difficultyScore = v; }},
    };
    for (const auto &[key, set] : fields) {
        for (double value : {nan, infinity, -infinity}) {
            SCOPED_TRACE(::testing::Message() << key << " = " << value);
            LunchChallengeRecord::Fields changedFields = storedRecord().fields();
            set(changedFields, value);
            EXPECT_TRUE(
                failsNaming<JsonWriteError>([&] { LunchChallengeRecord(changedFields).toJson(); }, key));
        }
    }
}

TEST(LunchChallengeRecordJson, VisitTimesWithoutAReadableFormFailTheWrite)
{
    // An unset time and dates a million years out in either direction have no written form, so
    // toJson must throw naming visitedAt.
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
    // Local times are written without a suffix and UTC times end in Z. Fractions take three digits
    // when the microseconds are whole milliseconds and six otherwise: 7000 gives .007 and 7 gives
    // .000007. Each text must read back to the same value.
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
    object["scoreVersion"] = 1;
    const LunchChallengeRecord record = LunchChallengeRecord::fromJson(object);

    // The arguments are, in order: base floors, place floors, score, route distance and
    // straight-line distance. The copy also gets currentScoreVersion.
    const LunchChallengeRecord copy = record.copyWith(3, 4, 777.25, 333.5, 222.75);

    LunchChallengeRecord::Fields expected = record.fields();
    expected.baseVerticalFloors = 3;
    expected.placeVerticalFloors = 4;
    expected.difficultyScore = 777.25;
    expected.routeDistanceMeters = 333.5;
    expected.straightLineDistanceMeters = 222.75;
    expected.scoreVersion = currentScoreVersion;
    // Every other field must equal the original's.
    EXPECT_EQ(copy.fields(), expected);
    EXPECT_EQ(copy.scoreVersion(), 2);
    // The copy leaves the original untouched, so it keeps version 1.
    EXPECT_EQ(record.scoreVersion(), 1);
}

} // namespace
} // namespace noonstride
