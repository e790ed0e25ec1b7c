/*
 * Groups one base's records into one entry per place, ranks the entries, and resolves which entry
 * counts as selected. buildMapEntries makes one pass over the records. A hash maps each place id
 * to a slot in a vector of groups, so the groups keep their first-occurrence order. Each group
 * keeps a pointer to its latest record, a count, a difficulty sum and the shortest route.
 */
#include "map_entries.h"

#include "ui/common/record_place.h"

#include <QHash>
#include <algorithm>
#include <tuple>
#include <vector>

namespace noonstride {

bool isLaterVisit(const PreciseDateTime &a, const PreciseDateTime &b)
{
    // Example: on the same date, 12:00 is later than 11:30; with a shared zone only the date and
    // time-of-day fields are compared.
    if (a.zone() == b.zone())
        return std::tuple(a.date(), a.microOfDay()) > std::tuple(b.date(), b.microOfDay());
    return a.microsSinceEpoch() > b.microsSinceEpoch();
}

QList<SharedPlaceEntry> buildMapEntries(const QList<LunchChallengeRecord> &records,
                                        const QString &baseLocationId)
{
    struct Group
    {
        // Points into records, so each entry copies what it needs before the function returns.
        const LunchChallengeRecord *latest = nullptr;
        int count = 0;
        double difficultySum = 0.0;
        double bestRoute = 0.0;
    };
    std::vector<Group> groups;
    QHash<QString, std::size_t> groupOfPlace;
    for (const LunchChallengeRecord &record : records) {
        if (record.baseLocationId() != baseLocationId)
            continue;
        auto found = groupOfPlace.constFind(record.placeId());
        if (found == groupOfPlace.cend()) {
            found = groupOfPlace.insert(record.placeId(), groups.size());
            // A new group starts bestRoute at its first record's distance, so the minimum below is
            // not pinned at zero.
            groups.push_back({.latest = &record, .bestRoute = record.routeDistanceMeters()});
        }
        // A new place's first record also runs the shared steps: it is not later than itself, so
        // it becomes latest, and the count reaches one.
        Group &group = groups[*found];
        // Equal visits go to the later record in the list.
        if (!isLaterVisit(group.latest->visitedAt(), record.visitedAt()))
            group.latest = &record;
        ++group.count;
        group.difficultySum += record.difficultyScore();
        group.bestRoute = std::min(group.bestRoute, record.routeDistanceMeters());
    }

    QList<SharedPlaceEntry> entries;
    entries.reserve(qsizetype(groups.size()));
    for (const Group &group : groups) {
        // Every group has a count of at least one, so the average's division is defined.
        entries.append({.place = recordPlace(*group.latest),
                        .visitCount = group.count,
                        .averageDifficulty = group.difficultySum / group.count,
                        .bestRouteMeters = group.bestRoute,
                        .latestVisitedAt = group.latest->visitedAt(),
                        .latestRecord = *group.latest});
    }
    // Example: entries with 3 visits at difficulty 2.0 and 3 visits at 2.5 sort the 2.5 one first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SharedPlaceEntry &a, const SharedPlaceEntry &b) {
                         if (a.visitCount != b.visitCount)
                             return a.visitCount > b.visitCount;
                         if (a.averageDifficulty != b.averageDifficulty)
                             return a.averageDifficulty > b.averageDifficulty;
                         return isLaterVisit(a.latestVisitedAt, b.latestVisitedAt);
                     });
    return entries;
}

std::optional<qsizetype> effectiveSelection(const QList<SharedPlaceEntry> &entries,
                                            const std::optional<QString> &selectedPlaceId)
{
    if (entries.isEmpty())
        return std::nullopt;
    if (selectedPlaceId) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.at(i).place.id() == *selectedPlaceId)
                return i;
        }
    }
    return 0;
}

} // namespace noonstride
