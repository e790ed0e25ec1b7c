#pragma once

// The places recorded from one base, one entry per place, ranked. Pure functions over the records, so
// that the ranking, the map, the radar and the summary all read the same list.
#include "records/lunch_challenge_record.h"
#include "records/place.h"
#include "records/precise_date_time.h"

#include <QList>
#include <QString>
#include <optional>

namespace noonstride {

// One place with records at the base.
struct SharedPlaceEntry
{
    // The place as stored with the latest record.
    Place place;
    int visitCount = 0;
    double averageDifficulty = 0.0;
    double bestRouteMeters = 0.0;
    PreciseDateTime latestVisitedAt;
    LunchChallengeRecord latestRecord;
};

// True when `a` is a later visit than `b`. Times of the same kind (both local or both UTC) compare by
// their fields; a local time against a UTC one compares as instants.
bool isLaterVisit(const PreciseDateTime &a, const PreciseDateTime &b);

// The records of `baseLocationId` grouped by place (groups in the order their places first occur in
// `records`), ranked by visit count, then average difficulty, then latest visit, each highest first.
// Within a group the latest record is the one with the latest visit; of equal visits the later one in
// `records` wins. Entries equal on all three keys keep their first-occurrence order.
QList<SharedPlaceEntry> buildMapEntries(const QList<LunchChallengeRecord> &records,
                                        const QString &baseLocationId);

// The index of the entry treated as selected: the first one of `selectedPlaceId`, else the first entry;
// none without entries.
std::optional<qsizetype> effectiveSelection(const QList<SharedPlaceEntry> &entries,
                                            const std::optional<QString> &selectedPlaceId);

} // namespace noonstride
