/*
 * Tests PreciseDateTime's ISO 8601 writer and parser, their round trip, its conversion to and from
 * microseconds since the Unix epoch, and its time-of-day accessors. The helpers at, utc and
 * isoDate build expected values from calendar fields, with isoDate shifting non-positive ISO years
 * onto QDate's numbering. PrintTo gives gtest a readable form for failed comparisons.
 */
#include "records/precise_date_time.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace noonstride {

// gtest finds PrintTo by argument-dependent lookup, so it must sit in PreciseDateTime's own
// namespace, not the anonymous one. Invalid values print a marker instead of being passed to
// toIso8601.
void PrintTo(const PreciseDateTime &value, std::ostream *out)
{
    if (!value.isValid()) {
        *out << "<invalid>";
        return;
    }
    *out << value.toIso8601().toStdString();
}

namespace {

using Zone = PreciseDateTime::Zone;

// Unset time fields default to midnight, and the zone defaults to local.
PreciseDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0,
                   Zone zone = Zone::local)
{
    return PreciseDateTime::fromDateTime(QDate(year, month, day), hour, minute, second, micro, zone);
}

PreciseDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0)
{
    return at(year, month, day, hour, minute, second, micro, Zone::utc);
}

// QDate has no year 0: ISO year 0 is QDate year -1, ISO year -1 is QDate year -2.
QDate isoDate(int isoYear, int month, int day)
{
    return QDate(isoYear <= 0 ? isoYear - 1 : isoYear, month, day);
}

TEST(PreciseDateTimeWriting, ExtendedFormWithMillisecondsAndMicrosecondsOnlyWhenSet)
{
    // Milliseconds are always written, and six fraction digits appear only when the microsecond is
    // not a multiple of 1000: 1000 writes .001 but 10 writes .000010. UTC values end in Z and
    // local ones have no suffix. Years 0 to 9999 get four zero-padded digits. Other years get a
    // sign and six digits, as in +010000 and -000001.
    const std::vector<std::pair<PreciseDateTime, const char *>> cases = {
        {at(2026, 1, 2, 12, 30), "2026-01-02T12:30:00.000"},
        {at(2026, 1, 2, 12, 30, 45, 123000), "2026-01-02T12:30:45.123"},
        {at(2026, 1, 2, 12, 30, 45, 123456), "2026-01-02T12:30:45.123456"},
        {at(2026, 1, 2, 12, 30, 45, 1), "2026-01-02T12:30:45.000001"},
        {at(2026, 1, 2, 12, 30, 45, 1000), "2026-01-02T12:30:45.001"},
        {at(2026, 1, 2, 12, 30, 45, 10), "2026-01-02T12:30:45.000010"},
        {at(2026, 12, 31, 23, 59, 59, 999999), "2026-12-31T23:59:59.999999"},
        {at(2026, 3, 4), "2026-03-04T00:00:00.000"},
        {utc(2026, 1, 2, 3, 4, 5), "2026-01-02T03:04:05.000Z"},
        {utc(2026, 1, 2, 3, 4, 5, 6), "2026-01-02T03:04:05.000006Z"},
        {at(5, 6, 7), "0005-06-07T00:00:00.000"},
        {at(9999, 12, 31), "9999-12-31T00:00:00.000"},
        {PreciseDateTime(isoDate(0, 1, 1), 0), "0000-01-01T00:00:00.000"},
        {PreciseDateTime(isoDate(-1, 1, 1), 0), "-000001-01-01T00:00:00.000"},
        {at(10000, 1, 1), "+010000-01-01T00:00:00.000"},
        {PreciseDateTime(isoDate(-10000, 1, 1), 0, Zone::utc), "-010000-01-01T00:00:00.000Z"},
        {at(999999, 12, 31), "+999999-12-31T00:00:00.000"},
    };
    for (const auto &[value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(value.toIso8601().toStdString(), text);
    }
}

TEST(PreciseDateTimeParsing, AcceptedForms)
{
    const std::vector<std::pair<const char16_t *, PreciseDateTime>> cases = {
        // Date only: local midnight.
        {u"2026-01-02", at(2026, 1, 2)},
        {u"20260102", at(2026, 1, 2)},
        {u"2024-02-29", at(2024, 2, 29)},
        // "T" or a space between date and time; minutes and seconds may be left out.
        {u"2026-01-02T12:30:45", at(2026, 1, 2, 12, 30, 45)},
        {u"2026-01-02 12:30:45", at(2026, 1, 2, 12, 30, 45)},
        {u"2026-01-02t12:30:45", at(2026, 1, 2, 12, 30, 45)},
        {u"2026-01-02T12:30", at(2026, 1, 2, 12, 30)},
        {u"2026-01-02T12", at(2026, 1, 2, 12)},
        {u"2026-01-02T00:00:00", at(2026, 1, 2)},
        {u"2026-01-02T23:59:59.999999", at(2026, 1, 2, 23, 59, 59, 999999)},
        // Fractions of any length; digits past the microseconds are dropped, not rounded.
        {u"2026-01-02T12:30:45.1", at(2026, 1, 2, 12, 30, 45, 100000)},
        {u"2026-01-02T12:30:45.12", at(2026, 1, 2, 12, 30, 45, 120000)},
        {u"2026-01-02T12:30:45.123", at(2026, 1, 2, 12, 30, 45, 123000)},
        {u"2026-01-02T12:30:45.1234", at(2026, 1, 2, 12, 30, 45, 123400)},
        {u"2026-01-02T12:30:45.000001", at(2026, 1, 2, 12, 30, 45, 1)},
        {u"2026-01-02T12:30:45.123456", at(2026, 1, 2, 12, 30, 45, 123456)},
        {u"2026-01-02T12:30:45.1234567", at(2026, 1, 2, 12, 30, 45, 123456)},
        {u"2026-01-02T12:30:45.9999999999", at(2026, 1, 2, 12, 30, 45, 999999)},
        {u"2026-01-02T12:30:45,5", at(2026, 1, 2, 12, 30, 45, 500000)},
        // UTC, and offsets converted to UTC (which may change the date).
        {u"2026-01-02T12:30:45Z", utc(2026, 1, 2, 12, 30, 45)},
        {u"2026-01-02T12:30:45.5z", utc(2026, 1, 2, 12, 30, 45, 500000)},
        {u"2026-01-02T12:30:45+00:00", utc(2026, 1, 2, 12, 30, 45)},
        {u"2026-01-02T12:30:45-00:00", utc(2026, 1, 2, 12, 30, 45)},
        {u"2026-01-02T12:30:45+09:00", utc(2026, 1, 2, 3, 30, 45)},
        {u"2026-01-02T08:00:00+09:00", utc(2026, 1, 1, 23)},
        {u"2026-01-02T08:00:00.000123+0900", utc(2026, 1, 1, 23, 0, 0, 123)},
        {u"2026-01-02T08:00+09", utc(2026, 1, 1, 23)},
        {u"2026-12-31T20:00:00-05:30", utc(2027, 1, 1, 1, 30)},
        {u"2024-02-28T23:30:00-01:00", utc(2024, 2, 29, 0, 30)},
        {u"2026-03-01T01:00:00+02:00", utc(2026, 2, 28, 23)},
        // Basic forms.
        {u"20260102T123045", at(2026, 1, 2, 12, 30, 45)},
        {u"20260102T1230", at(2026, 1, 2, 12, 30)},
        {u"20260102T123045.5Z", utc(2026, 1, 2, 12, 30, 45, 500000)},
        {u"20260102T123045+0930", utc(2026, 1, 2, 3, 0, 45)},
        // Years outside 0..9999.
        {u"0000-01-01T00:00:00.000", PreciseDateTime(isoDate(0, 1, 1), 0)},
        {u"-0001-01-01", PreciseDateTime(isoDate(-1, 1, 1), 0)},
        {u"-000001-01-01T00:00:00.000", PreciseDateTime(isoDate(-1, 1, 1), 0)},
        {u"+010000-01-01T00:00:00.000", at(10000, 1, 1)},
        {u"+2026-01-02", at(2026, 1, 2)},
        {u"12345-06-07", at(12345, 6, 7)},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        const auto parsed = PreciseDateTime::parseIso8601(text);
        // ASSERT stops the iteration before *parsed would dereference an empty optional.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, expected);
    }
}

TEST(PreciseDateTimeParsing, RejectedTexts)
{
    // A year needs four to six ASCII digits, so 12345 parses but 1234567 does not, and full-width
    // digits are refused. Month, day and each time field need exactly two digits. Hour 24 and
    // second 60 are refused, as are surrounding spaces and a zone on a date without a time.
    const std::vector<const char16_t *> cases = {
        u"",
        u"yesterday",
        u"2026",
        u"2026-01",
        u"202601",
        u"2026-1-2",
        u"2026/01/02",
        u"26-01-02",
        u"1234567-01-01",
        u"\uFF12\uFF10\uFF12\uFF16-01-02", // full-width digits
        // Dates and times that do not exist.
        u"2026-13-01",
        u"2026-00-10",
        u"2026-01-00",
        u"2026-01-32",
        u"2026-02-29",
        u"2026-04-31",
        u"2026-01-02T24:00:00",
        u"2026-01-02T12:60",
        u"2026-01-02T12:30:60",
        // Incomplete or trailing parts.
        u"2026-01-02T",
        u"2026-01-02 ",
        u" 2026-01-02",
        u"2026-01-02T1",
        u"2026-01-02T12:",
        u"2026-01-02T12:3",
        u"2026-01-02T12:30:",
        u"2026-01-02T12:30:4",
        u"2026-01-02T12:30:45.",
        u"2026-01-02T12:30:45.x",
        u"2026-01-02T12:30:45Zjunk",
        u"2026-01-02T12:30:45 ",
        u"2026-01-02X12:30:45",
        // Zone designators that are malformed, out of range, or without a time of day.
        u"2026-01-02T12:30:45+",
        u"2026-01-02T12:30:45+9",
        u"2026-01-02T12:30:45+09:",
        u"2026-01-02T12:30:45+09:0",
        u"2026-01-02T12:30:45+24:00",
        u"2026-01-02T12:30:45+09:60",
        u"2026-01-02Z",
        u"2026-01-02+09:00",
        u"2026-01-02-05",
        // An offset that moves a six-digit year past the range that can be written back.
        u"-999999-01-01T00:30+01:00",
        u"+999999-12-31T23:30-01:00",
    };
    for (const char16_t *text : cases) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_EQ(PreciseDateTime::parseIso8601(text), std::nullopt);
    }
}

TEST(PreciseDateTimeParsing, WrittenFormsReadBackUnchanged)
{
    // Microsecond 999 writes as .000999. Year 0 is a leap year in ISO numbering, so its February
    // 29 must survive the trip. The six-digit extremes check both signs.
    const std::vector<PreciseDateTime> values = {
        at(2026, 1, 2, 12, 30),
        at(2026, 1, 2, 12, 30, 45, 123000),
        at(2026, 1, 2, 12, 30, 45, 123456),
        at(2026, 1, 2, 12, 30, 45, 999),
        at(2024, 2, 29, 23, 59, 59, 999999),
        utc(2026, 1, 2),
        utc(1969, 12, 31, 23, 59, 59, 999999),
        at(1, 1, 1),
        at(9999, 12, 31, 23, 59, 59, 999999),
        PreciseDateTime(isoDate(0, 2, 29), 1),
        PreciseDateTime(isoDate(-1, 12, 31), 0, Zone::utc),
        PreciseDateTime(isoDate(-999999, 1, 1), 0),
        at(10000, 1, 1, 0, 0, 0, 1),
        at(999999, 12, 31, 23, 59, 59, 999999, Zone::utc),
    };
    for (const PreciseDateTime &value : values) {
        const QString text = value.toIso8601();
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(PreciseDateTime::parseIso8601(text), value);
    }
}

TEST(PreciseDateTimeEpoch, UtcInstantsSplitIntoDateAndMicroseconds)
{
    // Negative counts floor toward the earlier day: -1 is 23:59:59.999999 on 1969-12-31, and -1001
    // leaves 998999 microseconds. 1767357045123456 is 2026-01-02T12:30:45.123456Z.
    // microsSinceEpoch must invert each case exactly.
    const std::vector<std::pair<qint64, PreciseDateTime>> cases = {
        {0, utc(1970, 1, 1)},
        {1, utc(1970, 1, 1, 0, 0, 0, 1)},
        {-1, utc(1969, 12, 31, 23, 59, 59, 999999)},
        {-1000, utc(1969, 12, 31, 23, 59, 59, 999000)},
        {-1001, utc(1969, 12, 31, 23, 59, 59, 998999)},
        {1767357045123456, utc(2026, 1, 2, 12, 30, 45, 123456)},
    };
    for (const auto &[micros, expected] : cases) {
        SCOPED_TRACE(micros);
        const PreciseDateTime value = PreciseDateTime::fromMicrosSinceEpoch(micros, Zone::utc);
        EXPECT_EQ(value, expected);
        EXPECT_EQ(value.microsSinceEpoch(), micros);
    }
}

TEST(PreciseDateTimeEpoch, LocalInstantsKeepTheirMicroseconds)
{
    for (qint64 micros : {qint64(1767357045123456), qint64(1767357045000001), qint64(-86400000000 - 1)}) {
        SCOPED_TRACE(micros);
        const PreciseDateTime value = PreciseDateTime::fromMicrosSinceEpoch(micros, Zone::local);
        EXPECT_FALSE(value.isUtc());
        EXPECT_EQ(value.microsSinceEpoch(), micros);
        // C++ % truncates toward zero, so the expected value is normalised. For -86400000001,
        // micros % 1000 is -1, and adding 1000 then taking % 1000 gives 999. This checks that the
        // local-zone conversion keeps the sub-millisecond part.
        EXPECT_EQ(qint64(value.microsecond()) % 1000, ((micros % 1000) + 1000) % 1000);
    }
}

TEST(PreciseDateTimeFields, TimeOfDayParts)
{
    const PreciseDateTime value = at(2026, 1, 2, 13, 4, 5, 60007);

    EXPECT_EQ(value.hour(), 13);
    EXPECT_EQ(value.minute(), 4);
    EXPECT_EQ(value.second(), 5);
    EXPECT_EQ(value.microsecond(), 60007);
    // QTime holds only milliseconds, so toQDateTime truncates 60007 microseconds to 60
    // milliseconds.
    EXPECT_EQ(value.toQDateTime().time(), QTime(13, 4, 5, 60));
}

} // namespace
} // namespace noonstride
