#include "ui/map/dash_pattern.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace noonstride {

void PrintTo(const DashPattern &pattern, std::ostream *out)
{
    *out << "{dash " << pattern.dash << ", gap " << pattern.gap << ", dashes " << pattern.dashCount << "}";
}

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct FitCase
{
    const char *name;
    double length;
    double dash;
    double gap;
    DashPattern expected;
};

void PrintTo(const FitCase &c, std::ostream *out)
{
    *out << c.name;
}

class DashPatternFitTest : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(DashPatternFitTest, FitsTheLine)
{
    const FitCase &c = GetParam();
    const DashPattern fitted = fitDashPattern(c.length, c.dash, c.gap);
    EXPECT_EQ(fitted.dashCount, c.expected.dashCount) << ::testing::PrintToString(fitted);
    EXPECT_NEAR(fitted.dash, c.expected.dash, 1e-9) << ::testing::PrintToString(fitted);
    EXPECT_NEAR(fitted.gap, c.expected.gap, 1e-9) << ::testing::PrintToString(fitted);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, DashPatternFitTest,
    ::testing::Values(
        // Lengths the 10/8 pattern fits exactly: n dashes and n - 1 gaps.
        FitCase{"OneDash", 10, 10, 8, {10, 8, 1}}, FitCase{"TwoDashes", 28, 10, 8, {10, 8, 2}},
        FitCase{"SixDashes", 100, 10, 8, {10, 8, 6}},
        // 37 px: 2 dashes would stretch the pattern by 37/28, 3 shrink it by 37/46, which is nearer.
        FitCase{"ShrinksWhenThatIsNearer", 37, 10, 8, {10 * 37 / 46.0, 8 * 37 / 46.0, 3}},
        // 31 px: 2 dashes stretch by 31/28, less than 3 would shrink (31/46).
        FitCase{"StretchesWhenThatIsNearer", 31, 10, 8, {10 * 31 / 28.0, 8 * 31 / 28.0, 2}},
        // Shorter than one dash: the whole line is one dash.
        FitCase{"ShorterThanADash", 4, 10, 8, {4, 3.2, 1}},
        FitCase{"JustBelowTwoDashes", 16, 10, 8, {16, 12.8, 1}}, FitCase{"NoGap", 35, 10, 0, {8.75, 0, 4}},
        // Nothing to dash: the pattern comes back as asked, with no dash.
        FitCase{"ZeroLength", 0, 10, 8, {10, 8, 0}}, FitCase{"NegativeLength", -5, 10, 8, {10, 8, 0}},
        FitCase{"NaNLength", nan, 10, 8, {10, 8, 0}}, FitCase{"InfiniteLength", inf, 10, 8, {10, 8, 0}},
        // An unusable pattern gives nothing at all.
        FitCase{"ZeroDash", 100, 0, 8, {0, 0, 0}}, FitCase{"NegativeGap", 100, 10, -1, {0, 0, 0}},
        FitCase{"NaNDash", 100, nan, 8, {0, 0, 0}}, FitCase{"InfiniteGap", 100, 10, inf, {0, 0, 0}},
        // So long that no factor could be seen: the pattern as asked, as many dashes as fit.
        FitCase{"BeyondCountableLengths", 1.8e17, 10, 8, {10, 8, 10000000000000000}},
        FitCase{"BeyondTheCounter", 1e300, 10, 8, {10, 8, std::numeric_limits<qint64>::max()}}),
    [](const ::testing::TestParamInfo<FitCase> &param) { return std::string(param.param.name); });

// Every length a map can show: the line is exactly n dashes and n - 1 gaps, the dash keeps its ratio
// to the gap, and no other count would have changed the pattern less.
TEST(DashPatternTest, EveryLengthEndsOnAWholeDash)
{
    for (double length = 0.25; length < 3000.0; length += 0.37) {
        const DashPattern fitted = fitDashPattern(length, 10, 8);
        ASSERT_GE(fitted.dashCount, 1) << length;
        const double n = double(fitted.dashCount);
        EXPECT_NEAR(n * fitted.dash + (n - 1) * fitted.gap, length, 1e-9 * length) << length;
        EXPECT_NEAR(fitted.dash / fitted.gap, 10.0 / 8.0, 1e-12) << length;
        const double change = std::abs(std::log(fitted.dash / 10.0));
        for (const double other : {n - 1, n + 1}) {
            if (other < 1)
                continue;
            const double otherScale = length / (other * 18.0 - 8.0);
            EXPECT_LE(change, std::abs(std::log(otherScale)) + 1e-12) << length << " with " << other;
        }
    }
}

} // namespace
} // namespace noonstride
