// From a reply's feature to a place: each member as the service describes it, and the coordinate text of
// the requests.

#include "services/search/yahoo_local_search_service.h"
#include "services/search/yahoo_reply.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>

using namespace noonstride;

TEST(YahooRequestUrl, CoordinateText)
{
    // Each row pairs a double with the exact text the request must carry for it: plain decimal
    // notation with no exponent and at least one digit after the point, as in 1e-7 giving
    // "0.0000001" and 1e21 giving twenty-two digits followed by ".0".
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {35.0, "35.0"},
        {-139.0, "-139.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {35.6914, "35.6914"},
        {139.69173, "139.69173"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-7, "0.0000001"},
        {180.0, "180.0"},
        {1e21, "1000000000000000000000.0"},
    };
    for (const auto &c : cases) {
        // Labels a failing expectation with the case's expected text, since the loop otherwise
        // gives no hint of which row failed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatYahooCoordinate(c.value), QString::fromLatin1(c.text));
        // The text must also parse back to exactly the same double, so no digits may be dropped;
        // -0.0 passes this check against 0.0 as well, so only the text comparison above tells the
        // two apart.
        EXPECT_EQ(formatYahooCoordinate(c.value).toDouble(), c.value);
    }
}

// One row per expectation about a single feature: the JSON text fed in, then the value each Place
// getter must return for it.
struct FeatureCase
{
    const char *name;
    const char *feature;
    // Expected without its prefix; the loop checks that the Place id is this value after "yahoo-",
    // so "g1" must give the id "yahoo-g1".
    QString providerPlaceId;
    QString placeName;
    // Zero is expected whenever the coordinate text is missing, not numeric or not finite.
    double lat;
    double lng;
    QString buildingName;
    // Kept as the service wrote it: a list Floor is expected as the text "[1, 2F]", while an empty
    // FloorName still wins and gives an empty label.
    QString floorLabel;
    // Left empty when no number can be read from the label; the rows expect "B1" to give -1, "2F"
    // to give 2, "地下2階" to give -2 and "[1, 2F]" to give 2.
    std::optional<qint64> floorNumber;
    // The genre names that are non-empty texts, joined with ", " in their order, so Lunch, "", 7,
    // a missing name and Curry give "Lunch, Curry".
    QString category;
};

TEST(YahooFeature, ConvertsEachMemberAsDescribed)
{
    // Passed to every conversion as the query variant; a row only sees it when its feature has no
    // Name, where it becomes the expected place name.
    const QString variant = QStringLiteral("ラーメン");
    // Coordinates are given longitude first, so "139.6941,35.6914" must give latitude 35.6914 and
    // longitude 139.6941; a single number fills only the longitude.
    const FeatureCase cases[] = {
        {"identifier: Gid first", R"({"Gid":"g1","Id":"i1","Name":"n"})", "g1", "n", 0, 0, "", "", {}, ""},
        {"identifier: Id when Gid is null",
         R"({"Gid":null,"Id":"i1","Name":"n"})",
         "i1",
         "n",
         0,
         0,
         "",
         "",
         {},
         ""},
        {"identifier: an empty Gid is still the Gid",
         R"({"Gid":"","Id":"i1","Name":"n"})",
         "",
         "n",
         0,
         0,
         "",
         "",
         {},
         ""},
        {"identifier: unknown without Gid and Id", R"({"Name":"n"})", "unknown", "n", 0, 0, "", "", {}, ""},
        {"name: the query variant when absent", R"({"Gid":"g"})", "g", variant, 0, 0, "", "", {}, ""},
        {"coordinates: longitude first",
         R"({"Gid":"g","Name":"n","Geometry":{"Coordinates":"139.6941,35.6914"}})",
         "g",
         "n",
         35.6914,
         139.6941,
         "",
         "",
         {},
         ""},
        {"coordinates: one number is the longitude",
         R"({"Gid":"g","Name":"n","Geometry":{"Coordinates":"139.6941"}})",
         "g",
         "n",
         0,
         139.6941,
         "",
         "",
         {},
         ""},
        {"coordinates: blanks around the numbers",
         R"({"Gid":"g","Name":"n","Geometry":{"Coordinates":" 139.7 , 35.6 "}})",
         "g",
         "n",
         35.6,
         139.7,
         "",
         "",
         {},
         ""},
        {"coordinates: a third part is ignored",
         R"({"Gid":"g","Name":"n","Geometry":{"Coordinates":"139.7,35.6,40"}})",
         "g",
         "n",
         35.6,
         139.7,
         "",
         "",
         {},
         ""},
        {"coordinates: not numbers give 0",
         R"({"Gid":"g","Name":"n","Geometry":{"Coordinates":"東,北"}})",
         "g",
         "n",
         0,
         0,
         "",
         "",
         {},
         ""},
        {"coordinates: non-finite numbers give 0",
         R"({"Gid":"g","Name":"n","Geometry":{"Coordinates":"Infinity,NaN"}})",
         "g",
         "n",
         0,
         0,
         "",
         "",
         {},
         ""},
        {"coordinates: missing in the geometry",
         R"({"Gid":"g","Name":"n","Geometry":{"Type":"point"}})",
         "g",
         "n",
         0,
         0,
         "",
         "",
         {},
         ""},
        {"floor: FloorName wins over the building's Floor",
         R"({"Gid":"g","Name":"n","Property":{"PlaceInfo":{"FloorName":"B1"},"Building":[{"Name":"b","Floor":"3F"}]}})",
         "g", "n", 0, 0, "b", "B1", -1, ""},
        {"floor: the building's Floor as text when FloorName is absent",
         R"({"Gid":"g","Name":"n","Property":{"PlaceInfo":{},"Building":[{"Name":"b","Floor":"2F"}]}})", "g",
         "n", 0, 0, "b", "2F", 2, ""},
        {"floor: a numeric Floor", R"({"Gid":"g","Name":"n","Property":{"Building":{"Floor":3}}})", "g", "n",
         0, 0, "", "3", 3, ""},
        {"floor: a Floor of another kind",
         R"({"Gid":"g","Name":"n","Property":{"Building":{"Floor":[1,"2F"]}}})", "g", "n", 0, 0, "",
         "[1, 2F]", 2, ""},
        {"floor: a null Floor",
         R"({"Gid":"g","Name":"n","Property":{"Building":{"Floor":null}}})",
         "g",
         "n",
         0,
         0,
         "",
         "",
         {},
         ""},
        {"floor: an empty FloorName is still the FloorName",
         R"({"Gid":"g","Name":"n","Property":{"PlaceInfo":{"FloorName":""},"Building":{"Floor":"3F"}}})",
         "g",
         "n",
         0,
         0,
         "",
         "",
         {},
         ""},
        {"floor: 地下 and 階", R"({"Gid":"g","Name":"n","Property":{"PlaceInfo":{"FloorName":"地下2階"}}})",
         "g", "n", 0, 0, "", "地下2階", -2, ""},
        {"building: the first element of a list",
         R"({"Gid":"g","Name":"n","Property":{"Building":[{"Name":"新宿NSビル"},{"Name":"other"}]}})",
         "g",
         "n",
         0,
         0,
         "新宿NSビル",
         "",
         {},
         ""},
        {"building: a list whose first element is not an object",
         R"({"Gid":"g","Name":"n","Property":{"Building":["新宿NSビル",{"Name":"other"}]}})",
         "g",
         "n",
         0,
         0,
         "",
         "",
         {},
         ""},
        {"building: an empty list",
         R"({"Gid":"g","Name":"n","Property":{"Building":[]}})",
         "g",
         "n",
         0,
         0,
         "",
         "",
         {},
         ""},
        {"building: a text",
         R"({"Gid":"g","Name":"n","Property":{"Building":"新宿NSビル"}})",
         "g",
         "n",
         0,
         0,
         "",
         "",
         {},
         ""},
        {"genres: empty and non-text names are left out",
         R"({"Gid":"g","Name":"n","Property":{"Genre":[{"Name":"Lunch"},{"Name":""},{"Name":7},{"Code":"1"},{"Name":"Curry"}]}})",
         "g",
         "n",
         0,
         0,
         "",
         "",
         {},
         "Lunch, Curry"},
        {"genres: null",
         R"({"Gid":"g","Name":"n","Property":{"Genre":null}})",
         "g",
         "n",
         0,
         0,
         "",
         "",
         {},
         ""},
    };
    for (const FeatureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each feature is converted on its own, with the same variant and third argument for every
        // row.
        const Place place = YahooLocalSearchService::placeFromFeature(Json::parse(c.feature), variant, 0);
        EXPECT_EQ(place.id(), QStringLiteral("yahoo-") + c.providerPlaceId);
        EXPECT_EQ(place.provider(), QStringLiteral("yahoo"));
        EXPECT_EQ(place.providerPlaceId(), c.providerPlaceId);
        EXPECT_EQ(place.name(), c.placeName);
        // Exact equality holds because the expected numbers are written with the same decimal
        // digits as the coordinate text.
        EXPECT_EQ(place.lat(), c.lat);
        EXPECT_EQ(place.lng(), c.lng);
        EXPECT_EQ(place.buildingName(), c.buildingName);
        EXPECT_EQ(place.floorLabel(), c.floorLabel);
        EXPECT_EQ(place.floorNumber(), c.floorNumber);
        EXPECT_EQ(place.category(), c.category);
        // No row sets an entrance floor or an elevator flag, so every converted place must have an
        // empty entrance floor label and report an elevator.
        EXPECT_EQ(place.entranceFloorLabel(), QString());
        EXPECT_TRUE(place.hasElevator());
        // The stored payload is compared with the input as parsed values rather than as strings,
        // so only its content must match the feature, not its exact text.
        EXPECT_EQ(Json::parse(place.rawPayload().toStdString()), Json::parse(c.feature));
    }
}
