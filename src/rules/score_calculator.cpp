/*
 * Computes the count of floors travelled and the difficulty score. Floor differences use 64-bit
 * arithmetic that saturates at the maximum instead of overflowing. The score weights those counts
 * and adds them in double arithmetic.
 */
#include "score_calculator.h"

#include <limits>

namespace noonstride {
namespace {

constexpr qint64 saturated = std::numeric_limits<qint64>::max();

qint64 absoluteDifference(qint64 a, qint64 b)
{
    qint64 difference;
    // The subtraction can overflow, and the minimum value has no positive counterpart, so both
    // cases saturate.
    if (__builtin_sub_overflow(a, b, &difference) || difference == std::numeric_limits<qint64>::min())
        return saturated;
    return difference < 0 ? -difference : difference;
}

double floorWeight(bool hasElevator)
{
    return hasElevator ? 10.0 : 28.0;
}

} // namespace

qint64 calculateVerticalFloorTravel(std::optional<qint64> fromFloor, std::optional<qint64> entryFloor,
                                    std::optional<qint64> toFloor)
{
    // With only toFloor known, the pivot is toFloor itself and the total is 0. From 3 to 7 with no
    // entry floor, the pivot is 3 and the total is 4.
    const std::optional<qint64> pivot = entryFloor ? entryFloor : fromFloor ? fromFloor : toFloor;
    const qint64 down = fromFloor && pivot ? absoluteDifference(*fromFloor, *pivot) : 0;
    const qint64 up = toFloor && pivot ? absoluteDifference(*toFloor, *pivot) : 0;
    qint64 total;
    if (__builtin_add_overflow(down, up, &total))
        return saturated;
    return total;
}

double calculateDifficultyScore(qint64 baseVerticalFloors, bool baseHasElevator, double routeDistanceMeters,
                                qint64 placeVerticalFloors, bool placeHasElevator, DineType dineType)
{
    // Any dine type other than takeout gets the eat-in addend of 120.
    const double dineTypeAddend = dineType == DineType::takeout ? 35.0 : 120.0;
    return double(baseVerticalFloors) * floorWeight(baseHasElevator) + routeDistanceMeters +
           double(placeVerticalFloors) * floorWeight(placeHasElevator) + dineTypeAddend;
}

} // namespace noonstride
