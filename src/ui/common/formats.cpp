/*
 * Adapts the shared format and field functions to the QML Formats singleton. A QDateTime from QML
 * is turned into a local-zone PreciseDateTime before formatting.
 */
#include "formats.h"

#include "display_formats.h"
#include "form_rules.h"

namespace noonstride {
namespace {

PreciseDateTime fromQDateTime(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    // QDateTime counts milliseconds, so multiplying by 1000 gives microseconds: 1 ms becomes 1000
    // µs.
    return PreciseDateTime::fromMicrosSinceEpoch(time.toMSecsSinceEpoch() * 1000,
                                                 PreciseDateTime::Zone::local);
}

} // namespace

QString Formats::meters(double meters) const
{
    return formatMeters(meters);
}

QString Formats::wholeNumber(double value) const
{
    return formatWholeNumber(value);
}

QString Formats::date(const QDateTime &time) const
{
    return formatDate(fromQDateTime(time));
}

QString Formats::visitTime(const QDateTime &time) const
{
    return formatVisitTime(fromQDateTime(time));
}

QString Formats::fieldLabel(const QString &label, bool isRequired) const
{
    // Qualified so that it reaches the free function, not this member of the same name.
    return noonstride::fieldLabel(label, isRequired);
}

QString Formats::helperText(bool isRequired) const
{
    return fieldHelperText(isRequired);
}

} // namespace noonstride
