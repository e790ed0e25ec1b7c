// The compact text written straight from a record's fields, which the store writes.
#include "record_json_test_support.h"

namespace noonstride {
namespace {

using namespace test;

template<typename Record> std::string compactText(const Record &record)
{
    // Starts from an empty buffer, so the result is the record's own text alone.
    QByteArray out;
    record.appendCompactJson(out);
    return out.toStdString();
}

// The store writes records without building their JSON objects; the text must still be the library's own
// dump of toJson, byte for byte: escapes, non-ASCII, lone surrogates, and the digits of every real.
TEST(CompactRecordText, IsTheDumpOfTheJsonObject)
{
    QString loneSurrogate = QStringLiteral("末尾");
    // A high surrogate with no low surrogate after it, which the compact text must write just as
    // the library does.
    loneSurrogate.append(QChar(0xD83D));
    const QString escapes = QString::fromUtf8("\"引用\" \\ / \b\t\n\f\r \x01 \x1f \x7f 🍜 ");
    // The field sets cover escapes and non-ASCII text, a signed zero, a subnormal, the int64
    // bounds, and reals of very large and very small magnitude.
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
        EXPECT_EQ(compactText(place), place.toJson().dump()) << place.toJson().dump();
    }

    // A snapshot is held as JSON and written through: a large unsigned integer, the minimum signed
    // one, reals in several spellings, nesting, and escaped Unicode.
    const Json snapshot = Json::parse(
        R"({"id":"p","name":"麺\"\\\u0001\u001f\u007f/","big":18446744073709551615,"min":-9223372036854775808,)"
        R"("reals":[1e+300,-0.0,5e-324,0.30000000000000004,35.0,1E3],"nested":[[],{},null,true,false,[{"a":[1]}]],)"
        R"("empty":"","unicode":"\ud83c\udf5c"})");
    LunchChallengeRecord::Fields record =
        LunchChallengeRecord::fromJson(Json::parse(readFixture("stored_record.json"))).fields();
    // Each snapshot is tried with the same text fields, holding escapes and a lone surrogate. The
    // price is set to none so that a null value is written too.
    for (const Json &placeSnapshot : {record.placeSnapshot, snapshot, Json::object()}) {
        record.placeSnapshot = placeSnapshot;
        record.memo = escapes;
        record.menu = loneSurrogate;
        record.price = std::nullopt;
        const LunchChallengeRecord value(record);
        EXPECT_EQ(compactText(value), value.toJson().dump()) << value.toJson().dump();
    }
}

// Wherever toJson or its dump throws, the compact writer must throw with the same message.
TEST(CompactRecordText, FailsWhereTheJsonObjectOrItsDumpFails)
{
    LunchChallengeRecord::Fields fields =
        LunchChallengeRecord::fromJson(Json::parse(readFixture("stored_record.json"))).fields();
    // Catches the error text from each path. The first check makes sure the case really fails, so
    // two "no failure" strings can never pass as equal.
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
    invalidUtf8.placeSnapshot["name"] = std::string("麺\xff");
    sameFailure(LunchChallengeRecord(invalidUtf8));
    LunchChallengeRecord::Fields encodedSurrogate = fields;
    // A surrogate encoded as UTF-8 is not valid UTF-8 either, and it must be refused in the same
    // way.
    encodedSurrogate.placeSnapshot["name"] = std::string("\xed\xa0\x80");
    sameFailure(LunchChallengeRecord(encodedSurrogate));

    LunchChallengeRecord::Fields nonFinite = fields;
    // A NaN distance and a visit time with no stored form are refused while the record's fields
    // are written.
    nonFinite.routeDistanceMeters = nan;
    sameFailure(LunchChallengeRecord(nonFinite));
    LunchChallengeRecord::Fields noVisitTime = fields;
    noVisitTime.visitedAt = PreciseDateTime();
    sameFailure(LunchChallengeRecord(noVisitTime));
}

} // namespace
} // namespace noonstride
