#pragma once

// The candidates of a base-location search: buildings rather than the shops in them. Pure functions over
// ranked search results; each candidate keeps what it was made from in its raw payload.
#include "records/place.h"

#include <QList>
#include <QString>

namespace noonstride {

// Puts a building guessed from the query in front when no result names the query but at least two share
// the first result's address. Otherwise the list is returned unchanged.
QList<Place> prependInferredBaseCandidate(const QString &query, const QList<Place> &rankedPlaces);
// One candidate per building (or per name and address without a building), in the order of each group's
// first member.
QList<Place> collapseBaseLocationCandidates(const QList<Place> &places);
// The first member's building name if not blank (untrimmed), else the first non-blank building name of the
// group (trimmed), else the first member's name.
QString resolveBuildingName(const Place &first, const QList<Place> &group);

} // namespace noonstride
