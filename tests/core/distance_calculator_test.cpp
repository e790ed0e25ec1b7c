#include "rules/distance_calculator.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace noonstride {
namespace {

struct Points
{
    double lat1, lng1, lat2, lng2;
};

TEST(DistanceCalculator, IdenticalPointsAreExactlyZero)
{
    const std::vector<std::pair<double, double>> points = {
        {35.68968, 139.69173}, {0.0, 0.0},  {-33.8568, 151.2153},
        {51.5007, -0.1246},    {90.0, 0.0}, {-90.0, 180.0},
    };
    for (const auto &[lat, lng] : points) {
        SCOPED_TRACE(::testing::Message() << lat << ", " << lng);
        EXPECT_EQ(calculateDistanceMeters(lat, lng, lat, lng), 0.0);
    }
}

TEST(DistanceCalculator, KnownDistancesOnTheSphere)
{
    struct Case
    {
        Points points;
        double meters;
        double tolerance;
    };
    const std::vector<Case> cases = {
        // Two nearby lunch places in Shinjuku.
        {{35.68968, 139.69173, 35.6888, 139.6905}, 148.04, 0.005},
        // One degree along a meridian is R·π/180; half the circumference between antipodes; a quarter to a
        // pole.
        {{0.0, 0.0, 1.0, 0.0}, 111194.92664455873, 1e-6},
        {{0.0, 0.0, 0.0, 180.0}, 20015086.79602057, 1e-6},
        {{90.0, 0.0, -90.0, 0.0}, 20015086.79602057, 1e-6},
        {{0.0, 0.0, 90.0, 0.0}, 10007543.398010286, 1e-6},
        // Across the antimeridian the short way round.
        {{0.0, 179.5, 0.0, -179.5}, 111194.92664455873, 1e-6},
        // London to New York, Sydney to Tokyo.
        {{51.5007, -0.1246, 40.6892, -74.0445}, 5574840.456848553, 1e-3},
        {{-33.8568, 151.2153, 35.6586, 139.7454}, 7821161.137980709, 1e-3},
    };
    for (const Case &c : cases) {
        const auto &[lat1, lng1, lat2, lng2] = c.points;
        SCOPED_TRACE(::testing::Message() << lat1 << ", " << lng1 << " - " << lat2 << ", " << lng2);
        EXPECT_NEAR(calculateDistanceMeters(lat1, lng1, lat2, lng2), c.meters, c.tolerance);
    }
}

TEST(DistanceCalculator, IsSymmetricToTheLastBit)
{
    const std::vector<Points> cases = {
        {35.68968, 139.69173, 35.6888, 139.6905},
        {35.49544, 139.44949, 35.65159, 139.78872},
        {-33.8568, 151.2153, 35.6586, 139.7454},
    };
    for (const auto &[lat1, lng1, lat2, lng2] : cases) {
        SCOPED_TRACE(::testing::Message() << lat1 << ", " << lng1 << " - " << lat2 << ", " << lng2);
        EXPECT_EQ(calculateDistanceMeters(lat1, lng1, lat2, lng2),
                  calculateDistanceMeters(lat2, lng2, lat1, lng1));
    }
}

// Near the exact opposite point the haversine term rounds above 1; the distance is still half the
// circumference instead of NaN (a NaN distance has no stored form).
TEST(DistanceCalculator, PointsAtTheAntipodeAreHalfTheCircumferenceAway)
{
    const double halfCircumference = 20015086.79602057;
    const std::vector<Points> cases = {
        {8.0, 0.0, -8.0, 180.0},
        {-8.0, 180.0, 8.0, 0.0},
        {35.68968, 139.69173, -35.68968, -40.30827},
        {-35.68968, -40.30827, 35.68968, 139.69173},
        {0.1, 0.0, -0.1, 180.0},
        {45.0, 90.0, -45.0, -90.0},
        {12.345678, -98.765432, -12.345678, 81.234568},
    };
    for (const auto &[lat1, lng1, lat2, lng2] : cases) {
        SCOPED_TRACE(::testing::Message() << lat1 << ", " << lng1 << " - " << lat2 << ", " << lng2);
        const double distance = calculateDistanceMeters(lat1, lng1, lat2, lng2);
        EXPECT_FALSE(std::isnan(distance));
        EXPECT_NEAR(distance, halfCircumference, 0.2);
    }
}

// Stored distances are not rounded, so the operation order of the formula shows in the last digit:
// sin²(Δφ/2) + (cos φ2 × cos φ1) × sin²(Δλ/2). Multiplying the sine into the cosine product one factor at a
// time gives ...187 for this pair. (Values from glibc's libm, the one this application ships against.)
TEST(DistanceCalculator, FollowsTheFormulaOrderOfOperations)
{
    EXPECT_EQ(calculateDistanceMeters(35.68968, 139.69173, 35.6888, 139.6905), 148.0353235084581);
    EXPECT_EQ(calculateDistanceMeters(35.49544, 139.44949, 35.65159, 139.78872), 35253.20354248186);
}

} // namespace
} // namespace noonstride
