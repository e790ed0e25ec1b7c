// Place: reading and writing its stored form.
#include "record_json_test_support.h"

#include <bit>
#include <cmath>

namespace noonstride {
namespace {

using namespace test;

// The dump comparison pins the exact text, so key order, number formatting and the written form of
// unset values are all part of the contract. Absent optional strings read as empty, and absent
// numbers read as nullopt and are written as null. An absent hasElevator reads as true.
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

TEST(PlaceJson, FullPlaceRoundTripsThroughText)
{
    const Place place = fullPlace();
    // The check goes through dumped text rather than the Json value, so anything the writer loses
    // or the parser reads differently shows up as inequality.
    const std::string text = place.toJson().dump();

    EXPECT_EQ(Place::fromJson(Json::parse(text)), place);
    // keysOf keeps the written order, so this also fixes the sequence the writer emits the sixteen
    // keys in.
    EXPECT_EQ(keysOf(Json::parse(text)),
              (std::vector<std::string>{"id", "provider", "providerPlaceId", "name", "lat", "lng", "address",
                                        "buildingName", "floorLabel", "floorNumber", "entranceFloorLabel",
                                        "entranceFloorNumber", "hasElevator", "elevatorRideCount", "category",
                                        "rawPayload"}));
}

TEST(PlaceJson, NumbersAreConvertedByTheirRule)
{
    // Each case applies one key/text change to minimalPlace through changed(), then checks the
    // read Place with the holds predicate.
    struct Case
    {
        Change change;
        std::function<bool(const Place &)> holds;
    };
    // Integer fields truncate reals toward zero, so -1.9 gives -1, 1.9 gives 1 and -0.5 gives 0.
    // Exponent forms are accepted when their value is whole, as with 1e3 giving 1000. Both int64
    // limits read exactly. 9.2233720368547748e18 is a double below 2^63 and reads as
    // 9223372036854774784. A null hasElevator keeps the true default, and a null address reads as
    // empty.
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
    for (const Case &c : cases) {
        // The trace labels any failing expectation with the change that produced it.
        SCOPED_TRACE(describe(c.change));
        EXPECT_TRUE(c.holds(Place::fromJson(changed(Json::parse(minimalPlace), c.change))));
    }
}

TEST(PlaceJson, WrongOrMissingValuesFailNamingTheKey)
{
    // nullptr removes the key and other texts replace its value. Null fails for the required keys
    // id and lng, and optional strings reject any non-string. Reals at or beyond 2^63 in
    // magnitude, other than exactly -2^63, have no int64 value and must fail rather than saturate
    // or wrap.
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
        // failsNaming requires both the JsonReadError type and the changed key in the error, so a
        // failure blamed on another key does not pass.
        EXPECT_TRUE(failsNaming<JsonReadError>([&] { Place::fromJson(object); }, c.key));
    }
}

TEST(PlaceJson, ValuesThatAreNotObjectsFail)
{
    // Each top-level kind other than an object, including null, must throw rather than yield a
    // default Place.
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

    // Reading keeps only known keys, so toJson has nothing from which to re-emit rating.
    const Place place = Place::fromJson(object);

    EXPECT_EQ(place.entranceFloorNumber(), std::nullopt);
    EXPECT_FALSE(place.toJson().contains("rating"));
    EXPECT_FALSE(place.toJson().contains("entryFloorNumber"));
}

TEST(PlaceJson, RealsReadBackBitForBit)
{
    // The list covers negative zero, the smallest subnormal, the smallest normal, both finite
    // extremes and reals needing all seventeen significant digits. Comparing bit patterns catches
    // a lost sign on -0.0 and last-bit rounding that == would hide.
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
        // fields() returns a value struct that can be edited and passed back to the Place
        // constructor, so only the coordinates differ from fullPlace.
        Place::Fields fields = fullPlace().fields();
        fields.lat = value;
        fields.lng = -value;
        const Place read = Place::fromJson(Json::parse(Place(fields).toJson().dump()));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read.lat()), std::bit_cast<std::uint64_t>(value));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read.lng()), std::bit_cast<std::uint64_t>(-value));
    }
}

TEST(PlaceJson, NonFiniteCoordinatesFailTheWrite)
{
    // JSON has no token for NaN or infinities, so writing must throw a JsonWriteError naming the
    // coordinate instead of emitting invalid or lossy text.
    for (double value : {nan, infinity, -infinity}) {
        SCOPED_TRACE(value);
        Place::Fields latFields = fullPlace().fields();
        latFields.lat = value;
        EXPECT_TRUE(failsNaming<JsonWriteError>([&] { Place(latFields).toJson(); }, "lat"));
        Place::Fields lngFields = fullPlace().fields();
        lngFields.lng = value;
        EXPECT_TRUE(failsNaming<JsonWriteError>([&] { Place(lngFields).toJson(); }, "lng"));
    }
}

TEST(PlaceJson, CopyWithChangesOnlyTheId)
{
    const Place place = fullPlace();

    // copyWith replaces only the id and returns a new Place. The last check confirms the source
    // keeps its original id.
    const Place copy = place.copyWith("stored-7");

    Place::Fields expected = place.fields();
    expected.id = "stored-7";
    EXPECT_EQ(copy.fields(), expected);
    EXPECT_EQ(place.id(), QStringLiteral("yahoo-8a3f0c21"));
}

} // namespace
} // namespace noonstride
