#pragma once

// Realistic stored data for the benchmarks: Japanese names and addresses, every field filled, and each
// place carrying a Yahoo local search feature as its raw payload, as places found by a search do.

#include "records/base_location.h"
#include "records/lunch_challenge_record.h"
#include "records/place.h"

#include <QList>
#include <QString>

namespace noonstride::bench {

// The base the records are measured from (an office in Nishi-Shinjuku).
BaseLocation realisticBase();

// Place number `index`; the same index always gives the same place.
Place realisticPlace(int index);
QList<Place> realisticPlaces(int count);

// Record number `index`, visiting `place` from `base`, with the place's snapshot.
LunchChallengeRecord realisticRecord(int index, const Place &place, const BaseLocation &base);
// `count` records over `places`, newest first as the controller keeps them; places are visited unevenly
// so that some are far more frequent than others.
QList<LunchChallengeRecord> realisticRecords(int count, const QList<Place> &places, const BaseLocation &base);

} // namespace noonstride::bench
