/*
 * Tests MockPlaceSearchService, which filters its fixed list of four places and hands the
 * survivors to rankPlaces. A place is kept by the query and, when there is a base and the walk
 * switch is on, by a 3750 m walking limit. The table test checks both which places survive and
 * that their order equals rankPlaces applied to those places without de-duplication. The distance
 * filter is probed by bases at the Tokyo Metropolitan Government Building, in Osaka, at exactly
 * the limit from mock-1, one double beyond it, and at a NaN latitude. The other tests pin the
 * ordering without a base and the fields of the fixed places.
 */
#include "rules/distance_calculator.h"
#include "search_test_support.h"
#include "services/search/mock_place_search_service.h"
#include "services/search/place_ranking.h"

#include <gtest/gtest.h>
#include <limits>

using namespace noonstride;
using namespace noonstride::test;

namespace {

BaseLocation baseAt(double lat, double lng)
{
    return BaseLocation(
        {.id = QStringLiteral("base-1"), .name = QStringLiteral("拠点"), .lat = lat, .lng = lng});
}

// The Tokyo Metropolitan Government Building, where "mock-1" is.
const BaseLocation tocho = baseAt(35.68968, 139.69173);
// Osaka, about 400 km away from all four places.
const BaseLocation osaka = baseAt(34.70256, 135.49595);
// North of "mock-1" at exactly 3750 m from it (as calculateDistanceMeters computes it); "mock-2" and
// "mock-4" are nearer, "mock-3" is 3850 m away.
const BaseLocation walkLimitFromMock1 = baseAt(35.723404416620127, 139.6918512);
// The next double to the north: "mock-1" is just beyond 3750 m.
const BaseLocation justBeyondWalkLimitFromMock1 = baseAt(35.723404416620134, 139.6918512);
// A NaN latitude makes every distance NaN, and the walk filter then drops each place.
const BaseLocation nowhere = baseAt(std::numeric_limits<double>::quiet_NaN(), 139.69173);

struct MockCase
{
    const char *name;
    QString query;
    std::optional<BaseLocation> base;
    bool limitToWalkRadius;
    SearchPurpose purpose;
    QStringList keptIds; // in list order, before ranking
};

// Keeps the mock list's own order rather than the order of ids, so the result is what the service
// would pass to the ranking.
QList<Place> mockPlacesWithIds(const QStringList &ids)
{
    QList<Place> places;
    for (const Place &place : MockPlaceSearchService::places()) {
        if (ids.contains(place.id()))
            places.append(place);
    }
    return places;
}

TEST(MockPlaceSearch, KeepsThePlacesMatchingQueryAndWalkThenRanksThem)
{
    const auto lunch = SearchPurpose::lunchPlace;
    const QStringList all{"mock-1", "mock-2", "mock-3", "mock-4"};
    // keptIds are written sorted, which for mock-1 to mock-4 is also list order, so they compare
    // directly with the sorted result ids. Matching covers the lower-cased name, category and
    // address, never the building name or floor label. The walk limit is inclusive at 3750 m and
    // applies only with both a base and the switch, for either purpose.
    const MockCase cases[] = {
        {"every address contains 西新宿", QStringLiteral("西新宿"), std::nullopt, false, lunch, all},
        {"the last word of a name, in lower case",
         QStringLiteral("soba"),
         std::nullopt,
         false,
         lunch,
         {"mock-4"}},
        {"a category", QStringLiteral("lunch"), std::nullopt, false, lunch, {"mock-1"}},
        {"the query is lower-cased too", QStringLiteral("LUNCH"), std::nullopt, false, lunch, {"mock-1"}},
        {"name and category", QStringLiteral("Curry"), std::nullopt, false, lunch, {"mock-3"}},
        {"part of an address", QStringLiteral("2-8-1"), std::nullopt, false, lunch, {"mock-1"}},
        {"building names are not searched", QStringLiteral("都庁前"), std::nullopt, false, lunch, {}},
        {"floor labels are not searched", QStringLiteral("32F"), std::nullopt, false, lunch, {}},
        {"nothing matches", QStringLiteral("ramen"), std::nullopt, false, lunch, {}},
        {"a base far from all places with the switch on", QStringLiteral("西新宿"), osaka, true, lunch, {}},
        {"the same base with the switch off", QStringLiteral("西新宿"), osaka, false, lunch, all},
        {"no base: the switch has no effect", QStringLiteral("西新宿"), std::nullopt, true, lunch, all},
        {"a base among the places", QStringLiteral("西新宿"), tocho, true, lunch, all},
        {"a place at exactly 3750 m stays",
         QStringLiteral("西新宿"),
         walkLimitFromMock1,
         true,
         lunch,
         {"mock-1", "mock-2", "mock-4"}},
        {"a place just beyond 3750 m is dropped",
         QStringLiteral("西新宿"),
         justBeyondWalkLimitFromMock1,
         true,
         lunch,
         {"mock-2", "mock-4"}},
        {"a distance that is not a number drops the place",
         QStringLiteral("西新宿"),
         nowhere,
         true,
         lunch,
         {}},
        {"base-location purpose", QStringLiteral("西新宿"), std::nullopt, false, SearchPurpose::baseLocation,
         all},
        {"base-location purpose with a base and the switch on",
         QStringLiteral("Soba"),
         osaka,
         true,
         SearchPurpose::baseLocation,
         {}},
    };
    for (const MockCase &c : cases) {
        SCOPED_TRACE(c.name);
        MockPlaceSearchService service;
        const QList<Place> result = finish(service.search(c.base, c.limitToWalkRadius, c.query, c.purpose));
        QStringList kept = idsOf(result);
        // Sorting separates which places survive from the order they come in, which is checked
        // next.
        kept.sort();
        EXPECT_EQ(kept, c.keptIds);
        // Ordered by the ranking, without de-duplication, with the query as given.
        EXPECT_EQ(result, rankPlaces(c.base, false, mockPlacesWithIds(c.keptIds), c.purpose, c.query));
    }
}

TEST(MockPlaceSearch, WithoutABaseLunchPlacesAreOrderedByMetadataThenName)
{
    // Without a base, lunch ranking falls back to metadata score, highest first, then name.
    MockPlaceSearchService service;
    const QList<Place> result =
        finish(service.search(std::nullopt, false, QStringLiteral("西新宿"), SearchPurpose::lunchPlace));
    // "mock-3" has no building name, so the lowest metadata score.
    EXPECT_EQ(idsOf(result), QStringList({"mock-2", "mock-1", "mock-4", "mock-3"}));
}

TEST(MockPlaceSearch, ThePlacesAreMockPlacesCloseToEachOther)
{
    const QList<Place> &places = MockPlaceSearchService::places();
    // The checks below index places[1] and places[2], so the list must keep exactly these four
    // places in this order.
    ASSERT_EQ(places.size(), 4);
    for (const Place &place : places) {
        SCOPED_TRACE(place.id().toStdString());
        EXPECT_EQ(place.provider(), QStringLiteral("mock"));
        EXPECT_EQ(place.providerPlaceId(), place.id());
        EXPECT_TRUE(place.rawPayload().isEmpty());
        EXPECT_TRUE(place.entranceFloorLabel().isEmpty());
        EXPECT_FALSE(place.entranceFloorNumber().has_value());
        EXPECT_FALSE(place.elevatorRideCount().has_value());
        // Mock places report an elevator even though they carry no entrance floor or ride count.
        EXPECT_TRUE(place.hasElevator());
        // Every pair, including a place with itself, lies under 440 m apart, far inside the 3750 m
        // walk limit.
        for (const Place &other : places)
            EXPECT_LT(calculateDistanceMeters(place.lat(), place.lng(), other.lat(), other.lng()), 440.0);
    }
    EXPECT_EQ(places[1].floorLabel(), QStringLiteral("B1"));
    // The B1 label goes with floor number -1.
    EXPECT_EQ(places[1].floorNumber(), -1);
    EXPECT_TRUE(places[2].buildingName().isEmpty());
}

} // namespace
