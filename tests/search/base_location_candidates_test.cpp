/*
 * Tests how ranked search results become base-location candidates. prependInferredBaseCandidate
 * may put a synthetic building place in front of the list. collapseBaseLocationCandidates merges
 * places by building name, or otherwise by name plus address, into one place per group with
 * category "BaseLocation". resolveBuildingName chooses that group's name. Several tests compare
 * rawPayload text exactly, so JSON key order, number formatting and string escaping are all part
 * of what they check. The last test confirms that writing a payload with non-finite coordinates
 * throws JsonWriteError, while ranking the same places does not.
 */
#include "records/errors.h"
#include "records/json.h"
#include "search_test_support.h"
#include "services/search/base_location_candidates.h"
#include "services/search/place_ranking.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

using namespace noonstride;
using test::idsOf;
using test::namesOf;

namespace {

// Every shop it builds shares the same coordinates and address and has no building name. Only the
// id, name and floor label differ, and floorNumber stays -1 whatever the label. That shared
// address is what the inference and the name-plus-address grouping below work from.
Place shopInCentreBuilding(const QString &id, const QString &name, const QString &floor)
{
    return Place({.id = "yahoo-" + id,
                  .provider = "yahoo",
                  .providerPlaceId = id,
                  .name = name,
                  .lat = 35.6925,
                  .lng = 139.6936,
                  .address = "東京都新宿区西新宿1-25-1",
                  .floorLabel = floor,
                  .floorNumber = -1,
                  .category = "カフェ",
                  .rawPayload = R"({"Gid":")" + id + R"("})"});
}

} // namespace

TEST(PrependInferredBaseCandidate, LeavesListUnchangedWhenNothingToInfer)
{
    const Place a = shopInCentreBuilding("1", "ドトール", "B1F");
    const Place b = shopInCentreBuilding("2", "すし処 銀座", "53F");
    Place::Fields elsewhereFields = b.fields();
    elsewhereFields.address = "東京都新宿区西新宿1-25-1 53F"; // equal as an address, not as text
    const Place elsewhere(elsewhereFields);
    Place::Fields namedBuildingFields = b.fields();
    namedBuildingFields.buildingName = "新宿センタービル";
    const Place namedBuilding(namedBuildingFields);

    // Each case expects the output to equal the input. In these cases the query already matches a
    // place's name or building name (after case and space folding), or too few places share the
    // first one's address.
    const struct
    {
        const char *what;
        QList<Place> input;
        QString query;
    } cases[] = {
        {"empty list", {}, "新宿センタービル"},
        {"a name contains the query", {a, b}, "すし処"},
        {"a name contains the query, ignoring case and spaces", {a, b}, "ドト ール"},
        {"a building name equals the query", {a, namedBuilding}, "新宿 センタービル"},
        {"only the first place has its address", {a, elsewhere}, "新宿センタービル"},
        {"a single result", {a}, "新宿センタービル"},
    };
    // The whole list is compared, so a reordered or modified output would fail as well.
    for (const auto &c : cases)
        EXPECT_EQ(prependInferredBaseCandidate(c.query, c.input), c.input) << c.what;
}

TEST(PrependInferredBaseCandidate, InfersTheSharedBuilding)
{
    const QList<Place> input{
        shopInCentreBuilding("1", "ドトール", "B1F"), shopInCentreBuilding("2", "すし処 銀座", "53F"),
        shopInCentreBuilding("3", "カレーの店", "B2"), shopInCentreBuilding("4", "花屋", "1F")};
    const QList<Place> before = input;

    // The query has a leading space and an inner space. The expected fields show how each is
    // treated: the id strips every space, the name keeps the query as typed, and buildingName
    // trims only the ends.
    const QList<Place> result = prependInferredBaseCandidate(" 新宿 センタービル", input);
    ASSERT_EQ(result.size(), 5);
    // The original places follow the inferred one unchanged and in order, and the caller's list is
    // left untouched.
    EXPECT_EQ(result.mid(1), input);
    EXPECT_EQ(input, before);

    const Place &inferred = result.first();
    const Place::Fields expected{
        .id = "yahoo-inferred-新宿センタービル",
        .provider = "yahoo",
        .providerPlaceId = "inferred-新宿センタービル",
        .name = " 新宿 センタービル",
        .lat = 35.6925,
        .lng = 139.6936,
        .address = "東京都新宿区西新宿1-25-1",
        .buildingName = "新宿 センタービル",
        .hasElevator = true,
        .category = "BaseLocation",
        .rawPayload = inferred.rawPayload(),
    };
    EXPECT_EQ(inferred.fields(), expected);

    // Builds the exact JSON a shop writes: unset entrance floor and ride count as null, and its
    // own raw payload embedded as an escaped string.
    const auto member = [](const char *id, const char *name, const char *floor) {
        return QStringLiteral(
                   R"({"id":"yahoo-%1","provider":"yahoo","providerPlaceId":"%1","name":"%2",)"
                   R"("lat":35.6925,"lng":139.6936,"address":"東京都新宿区西新宿1-25-1","buildingName":"",)"
                   R"("floorLabel":"%3","floorNumber":-1,"entranceFloorLabel":"","entranceFloorNumber":null,)"
                   R"("hasElevator":true,"elevatorRideCount":null,"category":"カフェ",)"
                   R"("rawPayload":"{\"Gid\":\"%1\"}"})")
            .arg(QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(floor));
    };
    // Four shops share the address, but basedOn lists only the first three; the flower shop "4" is
    // left out.
    EXPECT_EQ(
        inferred.rawPayload(),
        QStringLiteral(R"({"source":"inferred_base_location","query":" 新宿 センタービル","basedOn":[)") +
            member("1", "ドトール", "B1F") + "," + member("2", "すし処 銀座", "53F") + "," +
            member("3", "カレーの店", "B2") + "]}");
}

TEST(CollapseBaseLocationCandidates, OneCandidatePerBuilding)
{
    const auto inTower = [](const QString &id, const QString &name, const QString &building) {
        return Place({.id = "yahoo-" + id,
                      .provider = "yahoo",
                      .providerPlaceId = id,
                      .name = name,
                      .lat = 35.6914,
                      .lng = 139.6941,
                      .address = "東京都新宿区西新宿2-4-3",
                      .buildingName = building,
                      .floorLabel = "18F",
                      .floorNumber = 18,
                      .hasElevator = false});
    };
    // The building names "新宿タワー", "新宿 タワー" and "新宿タワー " land in one group, so spaces do not split
    // groups. The result has hasElevator true and no floor, although every member has floor 18 and
    // no elevator.
    const QList<Place> input{
        inTower("1", "新宿タワー", "新宿タワー"),   inTower("2", "Skyline Soba", "新宿 タワー"),
        inTower("3", "ローソン", "新宿タワー"),     inTower("4", "スターバックス", "新宿タワー"),
        inTower("5", "新宿 タワー", "新宿タワー "), inTower("6", "タリーズ", "新宿タワー"),
    };
    const QList<Place> before = input;
    const QList<Place> collapsed = collapseBaseLocationCandidates(input);
    EXPECT_EQ(input, before);
    ASSERT_EQ(collapsed.size(), 1);

    const Place &tower = collapsed.first();
    EXPECT_EQ(tower.fields(), (Place::Fields{.id = "base-新宿タワー",
                                             .provider = "yahoo",
                                             .providerPlaceId = "base-新宿タワー",
                                             .name = "新宿タワー",
                                             .lat = 35.6914,
                                             .lng = 139.6941,
                                             .address = "東京都新宿区西新宿2-4-3",
                                             .buildingName = "新宿タワー",
                                             .hasElevator = true,
                                             .category = "BaseLocation",
                                             .rawPayload = tower.rawPayload()}));
    const Json payload = Json::parse(tower.rawPayload().toStdString());
    EXPECT_EQ(payload["candidateCount"], 6);
    // The members named like the building are no samples; at most three samples.
    EXPECT_EQ(payload["sampleNames"], Json::parse(R"(["Skyline Soba","ローソン","スターバックス"])"));
    ASSERT_EQ(payload["members"].size(), 6u);
    // Members keep input order, and each one equals that place's own toJson() output.
    for (qsizetype i = 0; i < input.size(); ++i)
        EXPECT_EQ(payload["members"][i], input[i].toJson());
}

TEST(CollapseBaseLocationCandidates, GroupPayloadText)
{
    const Place shop({.id = "mock-2",
                      .provider = "mock",
                      .providerPlaceId = "mock-2",
                      .name = "Noon Pasta Stand",
                      .lat = 35.69011,
                      .lng = 139.6929,
                      .address = "東京都新宿区西新宿1-18-2",
                      .buildingName = " 新宿南口ビル",
                      .floorLabel = "B1",
                      .floorNumber = -1,
                      .category = "Italian"});
    Place::Fields lobbyFields = shop.fields();
    lobbyFields.id = "mock-9";
    lobbyFields.providerPlaceId = "mock-9";
    lobbyFields.name = "新宿南口ビル";
    lobbyFields.buildingName = "新宿南口ビル";
    lobbyFields.floorLabel = "1F";
    lobbyFields.floorNumber = 1;
    lobbyFields.elevatorRideCount = 2;
    lobbyFields.rawPayload = "{\"note\":\"\\u3042\\n\"}";
    const Place lobby(lobbyFields);

    // The building names differ only by a leading space, so the shop and the lobby form one group.
    const QList<Place> collapsed = collapseBaseLocationCandidates({shop, lobby});
    ASSERT_EQ(collapsed.size(), 1);
    EXPECT_EQ(collapsed.first().id(), "base-新宿南口ビル");
    EXPECT_EQ(collapsed.first().provider(), "mock");
    EXPECT_EQ(collapsed.first().name(), " 新宿南口ビル"); // the first member's building name, untrimmed
    // The shop's empty raw payload is written as "". The lobby's payload, already JSON, is escaped
    // again as a string, so its backslashes double. Only the shop's name is a sample, because the
    // lobby's name equals the building name.
    EXPECT_EQ(
        collapsed.first().rawPayload(),
        QStringLiteral(
            R"({"source":"base_location_group","buildingName":" 新宿南口ビル","candidateCount":2,)"
            R"("sampleNames":["Noon Pasta Stand"],"members":[)"
            R"({"id":"mock-2","provider":"mock","providerPlaceId":"mock-2","name":"Noon Pasta Stand",)"
            R"("lat":35.69011,"lng":139.6929,"address":"東京都新宿区西新宿1-18-2","buildingName":" 新宿南口ビル",)"
            R"("floorLabel":"B1","floorNumber":-1,"entranceFloorLabel":"","entranceFloorNumber":null,)"
            R"("hasElevator":true,"elevatorRideCount":null,"category":"Italian","rawPayload":""},)"
            R"({"id":"mock-9","provider":"mock","providerPlaceId":"mock-9","name":"新宿南口ビル",)"
            R"("lat":35.69011,"lng":139.6929,"address":"東京都新宿区西新宿1-18-2","buildingName":"新宿南口ビル",)"
            R"("floorLabel":"1F","floorNumber":1,"entranceFloorLabel":"","entranceFloorNumber":null,)"
            R"("hasElevator":true,"elevatorRideCount":2,"category":"Italian",)"
            R"("rawPayload":"{\"note\":\"\\u3042\\n\"}"}]})"));
}

TEST(CollapseBaseLocationCandidates, WithoutBuildingOnePerNameAndAddress)
{
    const auto shop = [](const QString &id, const QString &name, const QString &address) {
        return Place(
            {.id = id, .provider = "yahoo", .providerPlaceId = id, .name = name, .address = address});
    };
    const QList<Place> input{
        shop("1", "ローソン 西新宿店", "西新宿1-1"),
        shop("2", "都庁", "西新宿2-8-1"),
        shop("3", "ローソン西新宿店", "西新宿 1-1"),
        shop("4", "ローソン 西新宿店", "西新宿1-2"),
        Place({.id = "5",
               .provider = "yahoo",
               .providerPlaceId = "5",
               .name = "展望室",
               .address = "西新宿2-8-1",
               .buildingName = "都庁"}),
    };
    // Without a building name, places are keyed by name and address with spaces removed, so 1 and
    // 3 merge while 4 differs by address. Place 2 is keyed by name and address, but 5 has a
    // building and is keyed "base-都庁", so they stay apart. Groups follow the order in which they
    // first appear, and each is named after its first member.
    const QList<Place> collapsed = collapseBaseLocationCandidates(input);
    EXPECT_EQ(idsOf(collapsed), (QStringList{"base-ローソン西新宿店|西新宿1-1", "base-都庁|西新宿2-8-1",
                                             "base-ローソン西新宿店|西新宿1-2", "base-都庁"}));
    EXPECT_EQ(namesOf(collapsed), (QStringList{"ローソン 西新宿店", "都庁", "ローソン 西新宿店", "都庁"}));
    const Json grouped = Json::parse(collapsed.first().rawPayload().toStdString());
    EXPECT_EQ(grouped["candidateCount"], 2);
    EXPECT_EQ(grouped["sampleNames"], Json::array()); // both names equal the resolved name once normalised
    EXPECT_TRUE(collapseBaseLocationCandidates({}).isEmpty());
}

TEST(CollapseBaseLocationCandidates, InferredCandidateHeadsTheGroups)
{
    const QList<Place> ranked{shopInCentreBuilding("1", "ドトール", "B1F"),
                              shopInCentreBuilding("2", "すし処 銀座", "53F"),
                              shopInCentreBuilding("3", "ドトール", "B1F")};
    const QList<Place> collapsed =
        collapseBaseLocationCandidates(prependInferredBaseCandidate("新宿センタービル", ranked));
    ASSERT_EQ(collapsed.size(), 3);
    EXPECT_EQ(collapsed[0].name(), "新宿センタービル");
    EXPECT_EQ(collapsed[0].id(), "base-新宿センタービル");
    EXPECT_EQ(collapsed[0].category(), "BaseLocation");
    const Json payload = Json::parse(collapsed[0].rawPayload().toStdString());
    EXPECT_EQ(payload["candidateCount"], 1);
    EXPECT_EQ(payload["members"][0]["id"], "yahoo-inferred-新宿センタービル");
    EXPECT_EQ(payload["sampleNames"], Json::array());
    EXPECT_EQ(idsOf(collapsed.mid(1)), (QStringList{"base-ドトール|東京都新宿区西新宿1-25-1",
                                                    "base-すし処銀座|東京都新宿区西新宿1-25-1"}));
}

TEST(ResolveBuildingName, FirstThenGroupThenName)
{
    const auto place = [](const QString &name, const QString &building) {
        return Place({.id = name,
                      .provider = "yahoo",
                      .providerPlaceId = name,
                      .name = name,
                      .buildingName = building});
    };
    const struct
    {
        const char *what;
        Place first;
        QList<Place> group;
        QString expected;
    } cases[] = {
        {"first's building, untrimmed", place("a", " 新宿NSビル "), {place("b", "NSビル")}, " 新宿NSビル "},
        {"first blank: a member's building, trimmed",
         place("a", "　"),
         {place("a", "　"), place("b", ""), place("c", "\u3000新宿NSビル "), place("d", "別館")},
         "新宿NSビル"},
        {"no building anywhere: first's name",
         place("ローソン", ""),
         {place("ローソン", " "), place("x", "")},
         "ローソン"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(resolveBuildingName(c.first, c.group), c.expected) << c.what;
}

TEST(BaseCandidatePayloads, NonFiniteCoordinatesFailInsteadOfWritingAnUnreadableMember)
{
    // A member's stored form needs finite coordinates; writing null would give a payload whose members
    // cannot be read back as places.
    Place::Fields lostFields = shopInCentreBuilding("1", "ドトール", "B1F").fields();
    lostFields.lat = std::numeric_limits<double>::quiet_NaN();
    const Place lost(lostFields);
    const Place other = shopInCentreBuilding("2", "すし処 銀座", "53F");
    const BaseLocation office({.id = "base-1", .name = "新宿センタービル", .lat = 35.6925, .lng = 139.6936});

    EXPECT_THROW(collapseBaseLocationCandidates({lost}), JsonWriteError);
    // The lost place comes second here but still shares the first place's address. It is therefore
    // written into basedOn, and that write is what throws.
    EXPECT_THROW(prependInferredBaseCandidate("新宿センタービル", {other, lost}), JsonWriteError);
    // Ranking and de-duplication never write JSON and take such places as they are.
    EXPECT_EQ(rankPlaces(office, true, {lost, other}, SearchPurpose::lunchPlace, "").size(), 2);
}
