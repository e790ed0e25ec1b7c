/*
 * Turns numbers and times into screen text. Whole numbers are rounded with std::round and written
 * with no decimals, and metres add their suffix to that. Dates and visit times are first moved
 * from UTC to local wall-clock time, then their fields are written.
 */
#include "display_formats.h"

#include <cmath>

namespace noonstride {

QString formatWholeNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    // std::round takes halves away from zero: 2.5 gives 3, -2.5 gives -3.
    const double rounded = std::round(value);
    // -0.4 rounds to negative zero, which has no place on screen.
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 0);
}

QString formatMeters(double meters)
{
    return formatWholeNumber(meters) + QLatin1Char('m');
}

PreciseDateTime toLocalWallClock(const PreciseDateTime &time)
{
    // Only a valid UTC value is re-expressed; any other zone, or an invalid time, is returned as
    // it is.
    if (!time.isValid() || !time.isUtc())
        return time;
    return PreciseDateTime::fromMicrosSinceEpoch(time.microsSinceEpoch(), PreciseDateTime::Zone::local);
}

QString formatDate(const PreciseDateTime &time)
{
    if (!time.isValid())
        return {};
    const QDate date = toLocalWallClock(time).date();
    return QStringLiteral("%1/%2/%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QString formatVisitTime(const PreciseDateTime &time)
{
    if (!time.isValid())
        return {};
    // formatDate gets this local value and converts nothing more, since it is no longer UTC.
    const PreciseDateTime local = toLocalWallClock(time);
    return QStringLiteral("%1 %2:%3")
        .arg(formatDate(local))
        .arg(local.hour(), 2, 10, QLatin1Char('0'))
        .arg(local.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace noonstride
