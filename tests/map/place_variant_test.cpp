/*
 * Checks the conversion between Place and BaseLocation records and the QVariant values that QML
 * passes around. A record's variant map uses exactly the keys of its JSON form, so most tests
 * convert a record to a map, compare its keys with the JSON, and read it back expecting an equal
 * record. The map readers throw a JsonReadError that names the offending key. The variant readers
 * instead return std::nullopt for those same maps and for any value that holds no record.
 * JavaScript objects from a QJSEngine, whether converted to maps or still wrapped as QJSValue, go
 * through the same readers.
 */
#include "records/errors.h"
#include "ui/common/place_variant.h"

#include <QDateTime>
#include <QJSEngine>
#include <QJSValue>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace noonstride {

// Lets gtest print a failing Place as its JSON text instead of raw bytes.
void PrintTo(const Place &place, std::ostream *out)
{
    *out << place.toJson().dump();
}
// Does the same for BaseLocation in failure messages.
void PrintTo(const BaseLocation &base, std::ostream *out)
{
    *out << base.toJson().dump();
}

namespace {

// Sets every field, including a negative floor number, non-ASCII text with embedded quotes and a
// raw JSON payload, so the round trip covers escaping and filled optional values.
const Place fullPlace(Place::Fields{
    .id = "yahoo-abc",
    .provider = "yahoo",
    .providerPlaceId = "abc",
    .name = "カレー屋 \"なか\"",
    .lat = 35.6812345678901,
    .lng = 139.767125,
    .address = "東京都千代田区丸の内1-1",
    .buildingName = "丸の内ビル",
    .floorLabel = "B1",
    .floorNumber = -1,
    .entranceFloorLabel = "1F",
    .entranceFloorNumber = 1,
    .hasElevator = false,
    .elevatorRideCount = 2,
    .category = "カレー",
    .rawPayload = R"({"Id":"abc","Name":"カレー屋"})",
});
// Sets only id, provider, provider id, name and coordinates. Every other field keeps its default,
// so the round trip also covers absent values.
const Place minimalPlace(Place::Fields{
    .id = "mock-1", .provider = "mock", .providerPlaceId = "1", .name = "Lunch", .lat = -33.5, .lng = 0.0});
const BaseLocation fullBase(BaseLocation::Fields{
    .id = "1700000000000",
    .name = "本社",
    .lat = 35.681236,
    .lng = 139.767125,
    .floorLabel = "12F",
    .floorNumber = 12,
    .entryFloorLabel = "2F",
    .entryFloorNumber = 2,
    .hasElevator = true,
    .elevatorRideCount = 1,
    .memo = "north gate",
});
// An empty name and zero coordinates must still round-trip.
const BaseLocation minimalBase(BaseLocation::Fields{.id = "b", .name = "", .lat = 0.0, .lng = 0.0});

// QVariantMap returns its keys sorted, so the JSON keys are sorted the same way before the two
// lists are compared.
QStringList sortedKeys(const Json &object)
{
    QStringList keys;
    for (const auto &[key, value] : object.items())
        keys.append(QString::fromStdString(key));
    keys.sort();
    return keys;
}

TEST(PlaceVariantTest, PlacesRoundTripUnderTheirJsonKeys)
{
    for (const Place &place : {fullPlace, minimalPlace}) {
        SCOPED_TRACE(place.id().toStdString());
        const QVariantMap map = placeToVariantMap(place);
        // The map has exactly the JSON keys, with none missing and none extra.
        EXPECT_EQ(map.keys(), sortedKeys(place.toJson()));
        EXPECT_EQ(map.value("id").toString(), place.id());
        EXPECT_EQ(map.value("name").toString(), place.name());
        // Latitude must stay a double and not become text or an integer.
        EXPECT_EQ(map.value("lat").metaType().id(), QMetaType::Double);
        EXPECT_EQ(map.value("lat").toDouble(), place.lat());
        EXPECT_EQ(map.value("lng").toDouble(), place.lng());
        EXPECT_EQ(map.value("rawPayload").toString(), place.rawPayload());
        EXPECT_EQ(placeFromVariantMap(map), place);
        EXPECT_EQ(placeFromVariant(map), place);
    }
    // A missing optional number is null, which QML reads as null rather than as 0.
    const QVariantMap minimal = placeToVariantMap(minimalPlace);
    EXPECT_EQ(minimal.value("floorNumber").metaType().id(), QMetaType::Nullptr);
    EXPECT_EQ(placeToVariantMap(fullPlace).value("floorNumber").toLongLong(), -1);
}

TEST(PlaceVariantTest, BaseLocationsRoundTripUnderTheirJsonKeys)
{
    for (const BaseLocation &base : {fullBase, minimalBase}) {
        SCOPED_TRACE(base.id().toStdString());
        const QVariantMap map = baseLocationToVariantMap(base);
        EXPECT_EQ(map.keys(), sortedKeys(base.toJson()));
        // Base locations spell the key entryFloorLabel. The place spelling entranceFloorLabel must
        // not appear.
        EXPECT_TRUE(map.contains("entryFloorLabel"));
        EXPECT_FALSE(map.contains("entranceFloorLabel"));
        EXPECT_EQ(baseLocationFromVariantMap(map), base);
        EXPECT_EQ(baseLocationFromVariant(map), base);
    }
}

// What QML hands over: JavaScript objects, converted to maps or still wrapped, with every number a double.
TEST(PlaceVariantTest, ReadsJavaScriptObjects)
{
    QJSEngine engine;
    // The object mixes a whole number written as 3.0, a fractional count of 2.9, an explicit null
    // and undefined.
    const QJSValue object = engine.evaluate(QStringLiteral(
        "({id: 'yahoo-abc', provider: 'yahoo', providerPlaceId: 'abc', name: 'カレー屋', lat: 35.5, lng: 139,"
        " floorNumber: 3.0, entranceFloorNumber: null, hasElevator: false, elevatorRideCount: 2.9,"
        " address: undefined})"));
    ASSERT_TRUE(object.isObject()) << object.toString().toStdString();
    // As expected here, 3.0 reads as floor 3, 2.9 is cut to a ride count of 2, and the null and
    // undefined fields stay unset.
    const Place expected(Place::Fields{.id = "yahoo-abc",
                                       .provider = "yahoo",
                                       .providerPlaceId = "abc",
                                       .name = "カレー屋",
                                       .lat = 35.5,
                                       .lng = 139.0,
                                       .floorNumber = 3,
                                       .hasElevator = false,
                                       .elevatorRideCount = 2});
    // First read as a map converted by the engine.
    EXPECT_EQ(placeFromVariant(object.toVariant()), expected);
    // Then read still wrapped as a QJSValue.
    EXPECT_EQ(placeFromVariant(QVariant::fromValue(object)), expected);

    const QJSValue base = engine.evaluate(QStringLiteral("({id: 'b', name: 'Office', lat: 1.25, lng: -2})"));
    EXPECT_EQ(baseLocationFromVariant(QVariant::fromValue(base)),
              BaseLocation(BaseLocation::Fields{.id = "b", .name = "Office", .lat = 1.25, .lng = -2.0}));
    // JavaScript null and undefined read as no base location rather than throwing.
    EXPECT_EQ(baseLocationFromVariant(QVariant::fromValue(engine.evaluate("null"))), std::nullopt);
    EXPECT_EQ(baseLocationFromVariant(QVariant::fromValue(engine.evaluate("undefined"))), std::nullopt);
}

TEST(PlaceVariantTest, MapsWithoutTheStoredFormFailNamingTheKey)
{
    // Each case starts from the full place's map and breaks one key.
    struct Case
    {
        const char *name;
        QString key;
        QVariant value; // invalid: the key is removed
        const char *expectedInMessage;
    };
    const std::vector<Case> cases = {
        {"missing name", "name", QVariant(), "\"name\""},
        {"null id", "id", QVariant::fromValue(nullptr), "\"id\""},
        {"latitude as text", "lat", QString("35.6"), "\"lat\""},
        {"latitude not a number", "lat", std::numeric_limits<double>::quiet_NaN(), "\"lat\""},
        {"infinite longitude", "lng", std::numeric_limits<double>::infinity(), "\"lng\""},
        {"floor number as text", "floorNumber", QString("3"), "\"floorNumber\""},
        {"a value without a JSON form", "address", QDateTime::fromSecsSinceEpoch(0), "QDateTime"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap map = placeToVariantMap(fullPlace);
        // An invalid QVariant in the table means the key is removed instead of replaced.
        if (c.value.isValid())
            map.insert(c.key, c.value);
        else
            map.remove(c.key);
        try {
            placeFromVariantMap(map);
            // Reached only if the broken map was read without throwing.
            ADD_FAILURE() << "read without failure";
        } catch (const JsonReadError &error) {
            // The message must contain the key in quotes, for example "lat", or the type name when
            // the value has no JSON form.
            EXPECT_NE(error.message().indexOf(QLatin1StringView(c.expectedInMessage)), -1)
                << error.message().toStdString();
        }
        // The non-throwing reader turns the same broken map into std::nullopt.
        EXPECT_EQ(placeFromVariant(map), std::nullopt);
    }
}

TEST(PlaceVariantTest, ValuesThatHoldNoPlaceReadAsNone)
{
    const std::vector<std::pair<const char *, QVariant>> cases = {
        {"undefined", QVariant()},
        {"null", QVariant::fromValue(nullptr)},
        {"a text", QString("yahoo-abc")},
        {"a list holding a place", QVariantList{placeToVariantMap(fullPlace)}},
        {"an empty map", QVariantMap()},
    };
    for (const auto &[name, value] : cases) {
        EXPECT_EQ(placeFromVariant(value), std::nullopt) << name;
        EXPECT_EQ(baseLocationFromVariant(value), std::nullopt) << name;
    }
    // A base location's map lacks the provider keys that a place requires.
    EXPECT_EQ(placeFromVariant(baseLocationToVariantMap(fullBase)), std::nullopt);
}

TEST(PlaceVariantTest, NestedValuesRoundTrip)
{
    // 18446744073709551615 is the largest unsigned 64-bit value. It must come back as ULongLong,
    // since a double would lose its low digits.
    const Json json = Json::parse(R"({"a":[1,-2,2.5,"x",null,true,{"b":[]}],"big":18446744073709551615})");
    const QVariant variant = variantFromJson(json);
    EXPECT_EQ(variant.toMap().value("big").metaType().id(), QMetaType::ULongLong);
    EXPECT_EQ(jsonFromVariant(variant), json);
    // QStringList and QVariantHash must also convert, into a JSON array and a JSON object.
    EXPECT_EQ(jsonFromVariant(QStringList{"a", "b"}), Json::parse(R"(["a","b"])"));
    EXPECT_EQ(jsonFromVariant(QVariantHash{{"k", 1}}), Json::parse(R"({"k":1})"));
}

} // namespace
} // namespace noonstride
