#pragma once

#include "services/search/place_search_service.h"

namespace noonstride {

// The provider used when the Yahoo service is not configured: four fixed places in Nishi-Shinjuku,
// filtered by the query and, when asked, by a 45-minute walk (3750 m) from the base.
class MockPlaceSearchService : public PlaceSearchService
{
public:
    // A one-way walk of 45 minutes.
    static constexpr double walkRadiusMeters = 3750.0;

    // The four places, in their fixed order.
    static const QList<Place> &places();

    QCoro::Task<QList<Place>> search(std::optional<BaseLocation> baseLocation, bool limitToWalkRadius,
                                     QString query,
                                     SearchPurpose purpose = SearchPurpose::lunchPlace) override;
};

} // namespace noonstride
