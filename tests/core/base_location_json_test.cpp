// BaseLocation: reading and writing its stored form.
#include "record_json_test_support.h"

namespace noonstride {
namespace {

using namespace test;

// Only the four keys that must be present; every other key takes its default on read.
const char *const minimalBase = R"({"id":"1767000000000","name":"本社ビル","lat":35.6895,"lng":139.6917})";

// Reading fills the defaults: no floor numbers, no ride count, an elevator and an empty memo.
// Writing always emits all eleven keys in a fixed order, as nulls and empty strings.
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

// A base reads entryFloor keys and ignores the entranceFloor keys. The value -1.5 reads as -1, so
// a fractional floor number is truncated toward zero.
TEST(BaseLocationJson, ReadsEntryKeysNotThePlaceEntranceKeys)
{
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
    // Each case changes one key: a missing or null value, a wrong type, a number given as text,
    // numbers too large for an integer floor, and booleans given as text or as 1. Each read must
    // fail with an error naming that key.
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

// A read never yields NaN here, so the fields are changed directly. Writing must then fail with an
// error naming "lng".
TEST(BaseLocationJson, NonFiniteCoordinatesFailTheWrite)
{
    const BaseLocation base = BaseLocation::fromJson(Json::parse(minimalBase));
    BaseLocation::Fields fields = base.fields();
    fields.lng = nan;
    EXPECT_TRUE(failsNaming<JsonWriteError>([&] { BaseLocation(fields).toJson(); }, "lng"));
}

} // namespace
} // namespace noonstride
