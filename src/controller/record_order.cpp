/*
 * Turns visit times into microseconds since the Unix epoch and sorts records latest first. A
 * VisitInstants object caches each calendar day's UTC offset, so latestFirst builds one per call
 * and hands its conversion to sortedByDescendingKey as the key.
 */
#include "record_order.h"

#include <QDateTime>
#include <QTime>

namespace noonstride {
namespace {

// Julian day number of the epoch: subtracting it gives days since 1970-01-01.
constexpr qint64 epochJulianDay = 2440588; // 1970-01-01

} // namespace

qint64 VisitInstants::of(const PreciseDateTime &time)
{
    // The local date and time read as if they were UTC; for example, 1970-01-02 00:00 gives one
    // microsPerDay.
    const qint64 wallClock =
        (time.date().toJulianDay() - epochJulianDay) * PreciseDateTime::microsPerDay + time.microOfDay();
    if (time.isUtc())
        return wallClock;
    const std::optional<qint64> offset = dayOffset(time.date());
    // With a fixed day offset of +9 h, the instant is the wall clock minus 32 400 000 000 µs. Days
    // without a fixed offset take the full conversion.
    return offset ? wallClock - *offset : time.microsSinceEpoch();
}

std::optional<qint64> VisitInstants::dayOffset(QDate date)
{
    const auto known = m_offsets.constFind(date.toJulianDay());
    if (known != m_offsets.cend())
        return *known;
    const QDateTime start(date, QTime(0, 0), m_zone);
    const QDateTime end(date, QTime(23, 59, 59, 999), m_zone);
    std::optional<qint64> offset;
    // A start that is not midnight means the day begins in a gap. Different offsets at the two
    // ends mean a transition.
    if (start.time() == QTime(0, 0) && start.offsetFromUtc() == end.offsetFromUtc())
        offset = qint64(start.offsetFromUtc()) * PreciseDateTime::microsPerSecond;
    m_offsets.insert(date.toJulianDay(), offset);
    return offset;
}

QList<LunchChallengeRecord> latestFirst(const QList<LunchChallengeRecord> &records)
{
    VisitInstants instants;
    return sortedByDescendingKey(
        records, [&instants](const LunchChallengeRecord &r) { return instants.of(r.visitedAt()); });
}

} // namespace noonstride
