#pragma once

#include "records/base_location.h"
#include "records/place.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace noonstride {

// What a search is for: it changes the query variants, the ranking and the post-processing.
enum class SearchPurpose {
    lunchPlace,   // a shop to eat at, ranked by distance from the base
    baseLocation, // a building or address, ranked by how well it matches the query
};

// Provider settings taken from the local configuration; unset values are empty texts.
struct SearchConfig
{
    QString placeSearchProvider;
    QString yahooApiKey;
    QString yahooProxyBaseUrl;

    bool operator==(const SearchConfig &) const = default;
};

// A source of place candidates. The result is ordered best first; a query that is empty after trimming
// gives an empty list. Failures are raised as noonstride::Failure (or a subclass) with a readable message.
class PlaceSearchService
{
public:
    virtual ~PlaceSearchService() = default;

    virtual QCoro::Task<QList<Place>> search(std::optional<BaseLocation> baseLocation, bool limitToWalkRadius,
                                             QString query, SearchPurpose purpose = SearchPurpose::lunchPlace) = 0;
};

} // namespace noonstride
