/*
 * Checks of the display formatting: whole-number rounding with and without the metre suffix,
 * unpadded dates, visit times, and a UTC time shown in the zone set through TZ.
 */
#include "ui/common/display_formats.h"

#include <QByteArray>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>

namespace noonstride {
namespace {

struct WholeNumberCase
{
    double value;
    const char *text;
};

class WholeNumbers : public ::testing::TestWithParam<WholeNumberCase>
{
};

// Each value must give the same digits from formatWholeNumber and, with "m" appended, from
// formatMeters.
TEST_P(WholeNumbers, RoundHalvesAwayFromZero)
{
    EXPECT_EQ(formatWholeNumber(GetParam().value).toStdString(), GetParam().text);
    EXPECT_EQ(formatMeters(GetParam().value).toStdString(), std::string(GetParam().text) + "m");
}

// Halves round away from zero on both sides: 99.5 gives "100" and -0.5 gives "-1". -0.4 must give
// "0", not "-0". 1e15 + 0.5 is exact in a double (the step there is 0.125), so it rounds up to
// ...001. NaN and infinity show "-".
INSTANTIATE_TEST_SUITE_P(Table, WholeNumbers,
                         ::testing::Values(WholeNumberCase{411.5, "412"}, WholeNumberCase{411.49, "411"},
                                           WholeNumberCase{99.4, "99"}, WholeNumberCase{99.5, "100"},
                                           WholeNumberCase{-0.5, "-1"}, WholeNumberCase{-1.5, "-2"},
                                           WholeNumberCase{-0.4, "0"}, WholeNumberCase{0.0, "0"},
                                           WholeNumberCase{523.4, "523"},
                                           WholeNumberCase{1e15 + 0.5, "1000000000000001"},
                                           WholeNumberCase{std::nan(""), "-"},
                                           WholeNumberCase{std::numeric_limits<double>::infinity(), "-"}));

// Year, month and day are not padded; the visit time pads hour and minute to two digits and drops
// seconds and microseconds. A default PreciseDateTime gives empty text for both.
TEST(VisitTimeText, PadsHourAndMinuteOnly)
{
    const struct
    {
        PreciseDateTime time;
        const char *date;
        const char *visitTime;
    } cases[] = {
        {PreciseDateTime::fromDateTime(QDate(2025, 3, 5), 9, 7, 0, 0), "2025/3/5", "2025/3/5 09:07"},
        {PreciseDateTime::fromDateTime(QDate(2025, 12, 31), 23, 59, 59, 999999), "2025/12/31",
         "2025/12/31 23:59"},
        {PreciseDateTime::fromDateTime(QDate(2026, 1, 2), 0, 0, 0, 0), "2026/1/2", "2026/1/2 00:00"},
        {PreciseDateTime(), "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(formatDate(c.time).toStdString(), c.date);
        EXPECT_EQ(formatVisitTime(c.time).toStdString(), c.visitTime);
    }
}

// A visit time stored in UTC is shown as the wall-clock time here.
TEST(VisitTimeText, UtcTimesShowInLocalTime)
{
    const QByteArray previous = qgetenv("TZ");
    // tzset makes the C library reread TZ. With Tokyo at UTC+9, 23:07 UTC on March 4 becomes 08:07
    // on March 5, which moves the date as well.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    const PreciseDateTime utc =
        PreciseDateTime::fromDateTime(QDate(2025, 3, 4), 23, 7, 0, 0, PreciseDateTime::Zone::utc);
    EXPECT_EQ(formatVisitTime(utc).toStdString(), "2025/3/5 08:07");
    EXPECT_EQ(formatDate(utc).toStdString(), "2025/3/5");
    // Puts TZ back, or unsets it if it was unset, so later tests see the machine's zone. Failing
    // EXPECTs do not return early, so this always runs.
    if (previous.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    tzset();
}

} // namespace
} // namespace noonstride
