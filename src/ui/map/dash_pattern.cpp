#include "dash_pattern.h"

#include <cmath>
#include <limits>

namespace noonstride {

DashPattern fitDashPattern(double lineLength, double dash, double gap)
{
    if (!std::isfinite(dash) || dash <= 0.0 || !std::isfinite(gap) || gap < 0.0)
        return {};
    if (!std::isfinite(lineLength) || lineLength <= 0.0)
        return {dash, gap, 0};

    // n dashes and n - 1 gaps: n * (dash + gap) - gap = lineLength / scale.
    const double period = dash + gap;
    const double exact = (lineLength + gap) / period;
    // Beyond 2^52 periods neighbouring counts are no longer told apart and no factor can be seen.
    constexpr double countLimit = 4503599627370496.0;
    if (exact >= countLimit) {
        const double count = std::floor(exact);
        return {dash, gap,
                count >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                    : qint64(count)};
    }

    const auto scaleFor = [&](double count) { return lineLength / (count * period - gap); };
    const double fewer = std::max(1.0, std::floor(exact));
    const double more = std::max(1.0, std::ceil(exact));
    // The factor nearest 1 on a logarithmic scale: stretching by 2 is as far off as shrinking by half.
    const double count =
        std::abs(std::log(scaleFor(more))) < std::abs(std::log(scaleFor(fewer))) ? more : fewer;
    const double scale = scaleFor(count);
    return {dash * scale, gap * scale, qint64(count)};
}

} // namespace noonstride
