#pragma once

// Ranking and de-duplication of place candidates (the grouping of base-location candidates is
// base_location_candidates.h). Pure functions: they never change the lists or places they are given and
// always return new ones.
#include "records/base_location.h"
#include "records/place.h"
#include "services/search/place_search_service.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace noonstride {

// Two lunch candidates whose distances to the base differ by this much or less tie on distance.
inline constexpr double placeDistanceBandMeters = 120.0;
// Two candidates with the same name this close to each other are the same shop.
inline constexpr double duplicatePlaceDistanceMeters = 35.0;

// Lower-cased (Unicode, locale-independent) with every run of white space removed.
QString normalizePlaceText(const QString &text);
// Address without parentheses and floor parts ("地下1階", "3 階", "B1F", "2f"), then normalised as text.
QString normalizePlaceAddress(const QString &address);

// True when the floor label is not blank or a floor number is known.
bool hasFloorMetadata(const Place &place);
// 0 to 7: building name 2, floor metadata 3, category 1, address 1.
int placeMetadataScore(const Place &place);
// 0 to 4: building name 3, address 1.
int baseLocationBuildingScore(const Place &place);
// 0 to 12: name or building name equal to the query 6, containing it 4; address containing it 2.
int baseLocationQueryScore(const Place &place, const QString &query);

// Normalised name "|" normalised address; with no address, the coordinates to four decimals instead.
QString buildPlaceDedupKey(const Place &place);
// Same normalised name and either the same non-empty normalised address or at most 35 m apart.
bool areLikelyDuplicatePlaces(const Place &a, const Place &b);
// One place per shop, the copy with the best floor and building data winning, in first-seen order.
QList<Place> deduplicatePlaces(const QList<Place> &places);

// Negative when a is nearer the base than b, positive when farther, 0 within the 120 m band or with no
// base. Not transitive: see sortPlaces.
int compareDistance(const Place &a, const Place &b, const std::optional<BaseLocation> &baseLocation);
// Negative, zero or positive: a before, tied with, or after b for the given purpose.
int comparePlaces(const Place &a, const Place &b, const std::optional<BaseLocation> &baseLocation,
                  SearchPurpose purpose, const QString &query);

// Sorts a copy of `places` by `compare` with a stable insertion sort, which stays in bounds and
// terminates whatever the comparison answers (it need not be transitive or even consistent).
QList<Place> sortPlaces(QList<Place> places, const std::function<int(const Place &, const Place &)> &compare);
// The places (de-duplicated first when asked) in display order, best first.
QList<Place> rankPlaces(const std::optional<BaseLocation> &baseLocation, bool deduplicate,
                        const QList<Place> &places, SearchPurpose purpose, const QString &query);

} // namespace noonstride
