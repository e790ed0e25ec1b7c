#pragma once

#include <QtGlobal>

namespace noonstride {

// A dash pattern fitted to one line: `dashCount` dashes of `dash` pixels with `gap` pixels between
// them, starting and ending on a dash, so that dashCount * dash + (dashCount - 1) * gap is the line's
// length.
struct DashPattern
{
    double dash = 0.0;
    double gap = 0.0;
    // 0 when there is nothing to dash: a line of zero, negative or non-finite length, or a pattern
    // whose dash is not a positive finite length or whose gap is negative or not finite.
    qint64 dashCount = 0;

    bool operator==(const DashPattern &) const = default;
};

// Scales `dash` and `gap` by one factor so that a line of `lineLength` pixels holds a whole number of
// dash-and-gap periods followed by a complete dash; a dashed line then never ends in a gap or a cut
// dash, whatever its length on screen. The number of dashes is the one that changes the pattern least
// (nearest factor to 1, fewer dashes on a tie). A line shorter than one dash and a half gap is a single
// dash: solid. With nothing to dash (see `dashCount`) the pattern comes back as asked (zeroes when the
// pattern itself is unusable).
DashPattern fitDashPattern(double lineLength, double dash, double gap);

} // namespace noonstride
