/*
 * Gives the record JSON tests their shared tools: PrintTo overloads that gtest finds, so failure
 * messages show QStrings, records and their Fields as dumped JSON; numeric limits for edge cases;
 * a fixture reader; a key lister; and a table-driven way to change one key of a valid object and
 * assert that reading or writing fails with an error naming that key. A test typically parses a
 * minimal valid object, applies a Change with changed(), runs fromJson or toJson, and checks the
 * outcome with failsNaming, using describe() as its SCOPED_TRACE label.
 */
#pragma once

// Shared by the tests of the records' JSON forms: failure output in the stored form, the fixtures of
// tests/data/records, and checks of the errors that name a key.
#include "records/base_location.h"
#include "records/dine_type.h"
#include "records/errors.h"
#include "records/lunch_challenge_record.h"
#include "records/place.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

// Quotes the text so that empty and whitespace-only values stay visible in gtest output.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace noonstride {

// Failure output in the stored form rather than raw bytes.
template<typename Record> void printAsJson(const Record &record, std::ostream *out)
{
    // A record that cannot be written, such as one with a non-finite coordinate, prints its write
    // error in angle brackets instead of throwing out of gtest's printer.
    try {
        *out << record.toJson().dump();
    } catch (const JsonWriteError &error) {
        *out << "<" << error.what() << ">";
    }
}
inline void PrintTo(const Place &place, std::ostream *out)
{
    printAsJson(place, out);
}
// Fields have no JSON form of their own, so they are wrapped in a record only to be printed.
inline void PrintTo(const Place::Fields &fields, std::ostream *out)
{
    printAsJson(Place(fields), out);
}
inline void PrintTo(const BaseLocation &base, std::ostream *out)
{
    printAsJson(base, out);
}
inline void PrintTo(const LunchChallengeRecord &record, std::ostream *out)
{
    printAsJson(record, out);
}
inline void PrintTo(const LunchChallengeRecord::Fields &fields, std::ostream *out)
{
    printAsJson(LunchChallengeRecord(fields), out);
}
inline void PrintTo(const PreciseDateTime &value, std::ostream *out)
{
    *out << value.toIso8601().toStdString();
}
inline void PrintTo(DineType type, std::ostream *out)
{
    *out << dineTypeText(type).toStdString();
}

namespace test {

constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

inline std::string readFixture(const std::string &name)
{
    std::ifstream file(std::string(NOONSTRIDE_TEST_DATA_DIR) + "/records/" + name, std::ios::binary);
    // A missing fixture is a non-fatal failure, so the test goes on with whatever text was read.
    EXPECT_TRUE(file.good()) << name;
    std::stringstream text;
    text << file.rdbuf();
    std::string content = text.str();
    // Trailing newlines are dropped because dump(2) output ends without one, and tests compare
    // against it byte for byte.
    while (!content.empty() && content.back() == '\n')
        content.pop_back();
    return content;
}

inline std::vector<std::string> keysOf(const Json &object)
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
    try {
        action();
    } catch (const Error &error) {
        // The quotes bound the key, so a search for id does not also match inside a message that
        // names only provider.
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

inline Json changed(Json object, const Change &change)
{
    // The value text is parsed, so "null" sets a JSON null, which is distinct from removing the
    // key. The object is taken by value, so the caller's copy stays unchanged.
    if (change.value)
        object[change.key] = Json::parse(change.value);
    else
        object.erase(change.key);
    return object;
}

inline std::string describe(const Change &change)
{
    return std::string(change.key) + (change.value ? std::string(" = ") + change.value : " absent");
}

inline const char *const minimalPlace =
    R"({"id":"p1","provider":"mock","providerPlaceId":"m1","name":"定食屋","lat":35.6,"lng":139.7})";

inline Place fullPlace()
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

} // namespace test
} // namespace noonstride
