#pragma once

// How numbers, distances and dates read on screen. Pure functions, shared by every screen's C++ side
// and reachable from QML through the Formats singleton.
#include "records/precise_date_time.h"

#include <QString>

namespace noonstride {

// The nearest whole number, halves away from zero, written without a decimal point ("412", "-1", "0").
// A value that is not finite reads "-".
QString formatWholeNumber(double value);
// Metres rounded like formatWholeNumber and followed directly by "m": 411.5 → "412m".
QString formatMeters(double meters);
// The wall-clock time a visit time shows in this time zone (UTC values are converted).
PreciseDateTime toLocalWallClock(const PreciseDateTime &time);
// Year/month/day without padding, in local time: "2025/3/7". Empty for an invalid time.
QString formatDate(const PreciseDateTime &time);
// Year/month/day without padding, hour and minute padded to two digits, in local time: "2025/3/5 09:07".
QString formatVisitTime(const PreciseDateTime &time);

} // namespace noonstride
