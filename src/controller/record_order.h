#pragma once

// Orders of the record list: largest key first with ties in list order, and the instants of visit times
// that "latest first" compares.
#include "records/lunch_challenge_record.h"
#include "records/precise_date_time.h"

#include <QHash>
#include <QList>
#include <QTimeZone>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace noonstride {

// Instants of visit times as microseconds since the Unix epoch, for ordering; local times go through the
// system time zone. Converting a local time through the zone costs microseconds, which adds up over
// thousands of records, so the zone's offset is looked up once per calendar day; a day with a zone
// transition (or starting in a gap) is converted time by time. Use one object for one ordering.
class VisitInstants
{
public:
    qint64 of(const PreciseDateTime &time);

private:
    // The day's offset from UTC in microseconds, or none when it changes during the day.
    std::optional<qint64> dayOffset(QDate date);

    // Looked up once: finding the system zone reads its definition anew.
    const QTimeZone m_zone = QTimeZone::systemTimeZone();
    QHash<qint64, std::optional<qint64>> m_offsets;
};

// Records ordered by a key, largest first. The keys are computed once per record. Ties keep list order:
// std::stable_sort is sound here because every key is an integer or a finite real (stored JSON holds no
// NaN and saveRecord refuses non-finite input), so `>` is a strict weak order.
template<typename KeyOf>
QList<LunchChallengeRecord> sortedByDescendingKey(const QList<LunchChallengeRecord> &records, KeyOf keyOf)
{
    using Key = decltype(keyOf(records.front()));
    std::vector<std::pair<Key, qsizetype>> keyed;
    keyed.reserve(std::size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i)
        keyed.emplace_back(keyOf(records[i]), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<LunchChallengeRecord> result;
    result.reserve(records.size());
    for (const auto &entry : keyed)
        result.append(records[entry.second]);
    return result;
}

// The records by visit time, latest first; visits at the same instant keep list order.
QList<LunchChallengeRecord> latestFirst(const QList<LunchChallengeRecord> &records);

// The first record with the largest key in list order: the same record that heads sortedByDescendingKey,
// without copying the whole list. None for no records.
template<typename KeyOf>
std::optional<LunchChallengeRecord> firstWithLargestKey(const QList<LunchChallengeRecord> &records,
                                                        KeyOf keyOf)
{
    const LunchChallengeRecord *best = nullptr;
    for (const LunchChallengeRecord &record : records) {
        if (!best || keyOf(record) > keyOf(*best))
            best = &record;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

} // namespace noonstride
