#pragma once

#include "records/dine_type.h"
#include "records/score_version.h"

#include <QtGlobal>
#include <optional>

namespace noonstride {

// Floors travelled inside one building: from `fromFloor` to the pivot (the entry floor, else the start,
// else the destination) and from the pivot to `toFloor`. Missing floors count 0. There is no floor 0, and
// none is skipped: B1 (-1) to 1F (1) is 2 floors. Saturates instead of overflowing on absurd floors.
qint64 calculateVerticalFloorTravel(std::optional<qint64> fromFloor, std::optional<qint64> entryFloor,
                                    std::optional<qint64> toFloor);

// Difficulty score: base floors × (10 with elevator, else 28) + route metres + place floors × (10 or 28)
// + 120 for eating in or 35 for takeout, added left to right in double arithmetic, not rounded.
double calculateDifficultyScore(qint64 baseVerticalFloors, bool baseHasElevator, double routeDistanceMeters,
                                qint64 placeVerticalFloors, bool placeHasElevator, DineType dineType);

} // namespace noonstride
