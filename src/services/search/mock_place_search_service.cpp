/*
 * Serves four fixed places as a search provider. Each call keeps the places whose name, address or
 * category contains the lower-cased query, drops those beyond the walk radius when asked and a
 * base is given, and ranks the rest with rankPlaces without de-duplication. The returned task
 * holds only copies of its arguments, so the service object need not outlive it.
 */
#include "mock_place_search_service.h"

#include "rules/distance_calculator.h"
#include "services/search/place_ranking.h"

namespace noonstride {

namespace {

Place mockPlace(const char *id, const char *name, double lat, double lng, const char *address,
                const char *buildingName, const char *floorLabel, qint64 floorNumber, const char *category)
{
    // The id doubles as the provider's place id. The floor number is always set, so
    // hasFloorMetadata holds for every mock place and ranking treats their floor data as equal.
    return Place({
        .id = QString::fromUtf8(id),
        .provider = QStringLiteral("mock"),
        .providerPlaceId = QString::fromUtf8(id),
        .name = QString::fromUtf8(name),
        .lat = lat,
        .lng = lng,
        .address = QString::fromUtf8(address),
        .buildingName = QString::fromUtf8(buildingName),
        .floorLabel = QString::fromUtf8(floorLabel),
        .floorNumber = floorNumber,
        .entranceFloorLabel = QString(),
        .entranceFloorNumber = std::nullopt,
        .hasElevator = true,
        .elevatorRideCount = std::nullopt,
        .category = QString::fromUtf8(category),
        .rawPayload = QString(),
    });
}

bool matchesQuery(const Place &place, const QString &lowerQuery)
{
    // The caller lower-cases the query once; an empty query matches every place, since every text
    // contains the empty text.
    return place.name().toLower().contains(lowerQuery) || place.address().toLower().contains(lowerQuery) ||
           place.category().toLower().contains(lowerQuery);
}

bool isWithinWalk(const Place &place, const BaseLocation &base)
{
    const double meters = calculateDistanceMeters(place.lat(), place.lng(), base.lat(), base.lng());
    // Written so that a distance that is not a number drops the place.
    return meters <= MockPlaceSearchService::walkRadiusMeters;
}

QCoro::Task<QList<Place>> searchMockPlaces(std::optional<BaseLocation> baseLocation, bool limitToWalkRadius,
                                           QString query, SearchPurpose purpose)
{
    // QString::toLower is Unicode and does not depend on the locale.
    const QString lowerQuery = query.toLower();
    QList<Place> kept;
    for (const Place &place : MockPlaceSearchService::places()) {
        if (!matchesQuery(place, lowerQuery))
            continue;
        // The walk filter needs both the flag and a base; without a base, limitToWalkRadius has no
        // effect.
        if (limitToWalkRadius && baseLocation && !isWithinWalk(place, *baseLocation))
            continue;
        kept.append(place);
    }
    // De-duplication is off because the fixed places are distinct shops. The query goes in as
    // given, not lower-cased, and the ranking normalises it itself where it uses it.
    co_return rankPlaces(baseLocation, false, kept, purpose, query);
}

} // namespace

const QList<Place> &MockPlaceSearchService::places()
{
    // A function-local static is built once on the first call and lives until the program ends;
    // callers get a reference to it, not a copy.
    static const QList<Place> list{
        mockPlace("mock-1", "Shinjuku Bento Lab", 35.68968, 139.69173, "東京都新宿区西新宿2-8-1",
                  "都庁前フードホール", "32F", 32, "Lunch"),
        mockPlace("mock-2", "Noon Pasta Stand", 35.69011, 139.6929, "東京都新宿区西新宿1-18-2",
                  "新宿南口ビル", "B1", -1, "Italian"),
        mockPlace("mock-3", "Stride Curry Express", 35.6888, 139.6905, "東京都新宿区西新宿3-1-5", "", "1F", 1,
                  "Curry"),
        mockPlace("mock-4", "Skyline Soba", 35.6914, 139.6941, "東京都新宿区西新宿2-4-3", "新宿タワー", "18F",
                  18, "Japanese"),
    };
    return list;
}

QCoro::Task<QList<Place>> MockPlaceSearchService::search(std::optional<BaseLocation> baseLocation,
                                                         bool limitToWalkRadius, QString query,
                                                         SearchPurpose purpose)
{
    // The mock holds no state, so the task does not refer to this object.
    return searchMockPlaces(std::move(baseLocation), limitToWalkRadius, std::move(query), purpose);
}

} // namespace noonstride
