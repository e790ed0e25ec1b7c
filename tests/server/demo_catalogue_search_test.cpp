// The program's Yahoo search client, through the demo server's proxy path, over the demo catalogue:
// what a user of the local demo sees, without network or accounts.
#include "../search/search_test_support.h"
#include "demo_server_process.h"
#include "services/search/yahoo_local_search_service.h"
#include "temp_dir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

using namespace noonstride;
using noonstride::server::testing::DemoServerProcess;

namespace {

// Each test gets a fresh temporary directory and its own demo server started on it. dataDir is
// declared before server, so it is constructed first and its path exists when the server's
// initializer reads it, and it is destroyed only after the server.
class DemoCatalogueSearch : public ::testing::Test
{
protected:
    // Points the server at the temporary directory, so no test sees data written by another.
    DemoCatalogueSearch() : server({.dataDir = dataDir.path().toStdString()}) {}

    // Builds a new service for each call, with an empty first argument and the server's proxy path
    // as its endpoint, on the network manager the fixture shares between calls. test::finish turns
    // the value that search returns into the list of places.
    QList<Place> search(const std::optional<BaseLocation> &base, const QString &query, SearchPurpose purpose)
    {
        YahooLocalSearchService service(
            QString(), QString::fromStdString(server.baseUrl()) + "/yahoo/localSearch", network);
        return test::finish(service.search(base, true, query, purpose));
    }

    test::TempDir dataDir;
    DemoServerProcess server;
    QNetworkAccessManager network;
};

// The office in Nishi-Shinjuku 2-chome that the demo's lunch searches start from.
BaseLocation nishiShinjukuOffice()
{
    return BaseLocation(BaseLocation::Fields{.id = "base-demo",
                                             .name = "西新宿グランスクエア",
                                             .lat = 35.69121,
                                             .lng = 139.69208,
                                             .floorLabel = "23F"});
}

TEST_F(DemoCatalogueSearch, LunchSearchRanksNearbyPlacesWithoutDuplicates)
{
    const QList<Place> places = search(nishiShinjukuOffice(), "ランチ", SearchPurpose::lunchPlace);
    // Written as 20 - 1 to match the message: of the twenty nearest listings, two describe one
    // place and are merged into one, leaving 19.
    ASSERT_EQ(places.size(), 20 - 1) << "one duplicate listing among the 20 nearest is merged";
    QStringList names;
    for (const Place &place : places) {
        EXPECT_EQ(place.provider(), "yahoo");
        EXPECT_TRUE(place.address().startsWith("東京都新宿区")) << place.address().toStdString();
        EXPECT_FALSE(place.rawPayload().isEmpty());
        names.append(place.name());
    }
    // The merge is checked twice: the name must occur exactly once, and the listing that survives
    // must be the one with the floor data.
    EXPECT_EQ(names.count("麺屋 こはく"), 1);
    const auto kohaku =
        std::find_if(places.begin(), places.end(), [](const Place &p) { return p.name() == "麺屋 こはく"; });
    ASSERT_NE(kohaku, places.end());
    EXPECT_EQ(kohaku->floorLabel(), "B1F") << "the listing with the floor is kept";
    // The basement label B1F is expected to give floor number -1.
    EXPECT_EQ(kohaku->floorNumber(), -1);
    EXPECT_EQ(kohaku->buildingName(), "西新宿グランスクエア");
}

// The query is the building's name, so the results hold its shops. Each of the three shops keeps
// its floor data in a different shape, as the trailing comments say. QMap::value returns an empty
// string for a name that is absent, so a missing shop fails the comparison instead of crashing.
TEST_F(DemoCatalogueSearch, FloorsComeFromEachBuildingShape)
{
    const QList<Place> places =
        search(nishiShinjukuOffice(), "西新宿グランスクエア", SearchPurpose::lunchPlace);
    QMap<QString, QString> floors;
    for (const Place &place : places)
        floors.insert(place.name(), place.floorLabel());
    EXPECT_EQ(floors.value("鮨 しろがね"), "41F");             // list with PlaceInfo
    EXPECT_EQ(floors.value("韓国食堂 ソウルキッチン"), "2");   // object with a numeric floor
    EXPECT_EQ(floors.value("スパイスカレー ヤマネコ"), "B1F"); // object, PlaceInfo wins
}

TEST_F(DemoCatalogueSearch, BaseSearchGroupsTheShopsOfABuilding)
{
    // Without a base location and with the baseLocation purpose, the first candidate is expected
    // to be one entry that groups the building's shops. Its raw payload names its source and
    // counts at least six candidates.
    const QList<Place> candidates =
        search(std::nullopt, "西新宿 グランスクエア", SearchPurpose::baseLocation);
    ASSERT_FALSE(candidates.isEmpty());
    const Place &first = candidates.first();
    EXPECT_EQ(first.name(), "西新宿グランスクエア");
    EXPECT_EQ(first.category(), "BaseLocation");
    // Text that is not valid JSON gives a null document with an empty object, so both checks below
    // then fail as plain mismatches.
    const QJsonObject payload = QJsonDocument::fromJson(first.rawPayload().toUtf8()).object();
    EXPECT_EQ(payload.value("source").toString(), "base_location_group");
    EXPECT_GE(payload.value("candidateCount").toInt(), 6);
}

TEST_F(DemoCatalogueSearch, AnotherDistrictHasItsOwnPlaces)
{
    // A base in another district without a floor label. Every result must carry that district's
    // address prefix, which shows the catalogue is chosen by position and not shared between
    // districts.
    const BaseLocation marunouchi(
        BaseLocation::Fields{.id = "b", .name = "丸の内", .lat = 35.6812, .lng = 139.7665});
    const QList<Place> places = search(marunouchi, "ラーメン", SearchPurpose::lunchPlace);
    ASSERT_GE(places.size(), 3);
    for (const Place &place : places)
        EXPECT_TRUE(place.address().startsWith("東京都千代田区")) << place.address().toStdString();
}

} // namespace
