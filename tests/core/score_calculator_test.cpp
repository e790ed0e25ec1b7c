#include "rules/score_calculator.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace noonstride {
namespace {

constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();
constexpr auto none = std::nullopt;

TEST(VerticalFloorTravel, DownToThePivotThenUpToTheDestination)
{
    struct Case
    {
        std::optional<qint64> from, entry, to;
        qint64 floors;
    };
    const std::vector<Case> cases = {
        // Base side: the user's floor down or up to the entrance.
        {12, 1, none, 11},
        {-2, 1, none, 3},
        {1, -1, none, 2}, // no floor 0 to skip: B1 to 1F is two floors
        {3, 3, none, 0},
        {12, none, none, 0}, // no entrance floor: the pivot is the start itself
        {none, 1, none, 0},
        // Place side: the entrance up or down to the place's floor.
        {none, 1, 3, 2},
        {none, 1, -1, 2},
        {none, -1, 1, 2},
        {none, 2, 2, 0},
        {none, none, 3, 0}, // no entrance floor: the pivot is the destination itself
        {none, none, none, 0},
        // Both sides given.
        {5, none, 9, 4}, // pivot is the start
        {5, 1, 9, 12},
        {5, 9, 1, 12},
        {-3, 2, -1, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.from ? std::to_string(*c.from) : "none") << ", "
                                          << (c.entry ? std::to_string(*c.entry) : "none") << ", "
                                          << (c.to ? std::to_string(*c.to) : "none"));
        EXPECT_EQ(calculateVerticalFloorTravel(c.from, c.entry, c.to), c.floors);
    }
}

// Floor numbers come from free-text labels, so any 64-bit value can arrive; the count must not wrap negative.
TEST(VerticalFloorTravel, AbsurdFloorsSaturateInsteadOfOverflowing)
{
    EXPECT_EQ(calculateVerticalFloorTravel(int64Max, int64Min, none), int64Max);
    EXPECT_EQ(calculateVerticalFloorTravel(none, 0, int64Min), int64Max);
    EXPECT_EQ(calculateVerticalFloorTravel(int64Max, 0, int64Max), int64Max);
    EXPECT_EQ(calculateVerticalFloorTravel(int64Max, -1, none), int64Max);
    EXPECT_EQ(calculateVerticalFloorTravel(int64Max - 1, -1, none), int64Max);
    EXPECT_EQ(calculateVerticalFloorTravel(int64Max, 1, none), int64Max - 1);
}

TEST(DifficultyScore, WeightsRouteAndDineType)
{
    struct Case
    {
        qint64 baseFloors;
        bool baseHasElevator;
        double route;
        qint64 placeFloors;
        bool placeHasElevator;
        DineType dineType;
        double score;
    };
    const std::vector<Case> cases = {
        // 11 × 10 + 400 + 2 × 28 + 120, and the same outing taken out.
        {11, true, 400.0, 2, false, DineType::dineIn, 686.0},
        {11, true, 400.0, 2, false, DineType::takeout, 601.0},
        {0, true, 0.0, 0, true, DineType::dineIn, 120.0},
        {0, false, 0.0, 0, false, DineType::takeout, 35.0},
        {1, false, 0.0, 0, true, DineType::dineIn, 148.0},
        {1, true, 0.0, 0, false, DineType::dineIn, 130.0},
        {0, false, 0.0, 1, false, DineType::takeout, 63.0},
        {0, true, 0.0, 1, true, DineType::takeout, 45.0},
        {12, false, 148.0353235084581, 5, true, DineType::takeout, 569.0353235084581},
        // Not rounded.
        {1, true, 0.1, 2, true, DineType::dineIn, 150.1},
        // Added left to right: adding the floors first, the route or the addend last, or from the right
        // all give ...334 here.
        {1, false, 1.0 / 3.0, 1, true, DineType::dineIn, 158.33333333333331},
        {0, true, 1.0 / 3.0, 1, false, DineType::takeout, 63.33333333333333},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.baseFloors << (c.baseHasElevator ? " lift, " : " stairs, ") << c.route << " m, "
                     << c.placeFloors << (c.placeHasElevator ? " lift, " : " stairs, ") << int(c.dineType));
        EXPECT_EQ(calculateDifficultyScore(c.baseFloors, c.baseHasElevator, c.route, c.placeFloors,
                                           c.placeHasElevator, c.dineType),
                  c.score);
    }
}

// The values a saved record gets from its base and place, end to end through the floor rules.
TEST(DifficultyScore, OutingFromTheTwelfthFloor)
{
    const qint64 baseFloors = calculateVerticalFloorTravel(12, 1, none);
    const qint64 placeFloors = calculateVerticalFloorTravel(none, 1, 3);

    EXPECT_EQ(calculateDifficultyScore(baseFloors, true, 400.0, placeFloors, false, DineType::dineIn), 686.0);
    EXPECT_EQ(calculateDifficultyScore(baseFloors, true, 400.0, placeFloors, false, DineType::takeout),
              601.0);
    // Without an entrance floor the base side counts nothing, whatever the floor.
    EXPECT_EQ(calculateVerticalFloorTravel(40, none, none), 0);
}

TEST(ScoreVersion, OnlyTheCurrentVersionIsUpToDate)
{
    EXPECT_EQ(currentScoreVersion, 2);
    const std::vector<std::pair<qint64, bool>> cases = {
        {1, true}, {2, false}, {3, true}, {0, true}, {-2, true}, {int64Max, true},
    };
    for (const auto &[version, outdated] : cases) {
        SCOPED_TRACE(version);
        EXPECT_EQ(isScoreOutdated(version), outdated);
    }
}

} // namespace
} // namespace noonstride
