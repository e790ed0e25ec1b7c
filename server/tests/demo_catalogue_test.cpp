// The demo place catalogue: what it holds, and how it answers searches in the Yahoo reply shape.
#include "demo_catalogue.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <set>

using namespace noonstride::server;
using namespace noonstride::server::test;

namespace {

using OrderedJson = nlohmann::ordered_json;

// Parsed once and shared by all tests; ordered_json keeps members in their stored order, which the
// dump comparison in LoadsAndKeepsEveryFeatureAsStored relies on.
const OrderedJson &catalogueDocument()
{
    static const OrderedJson document = OrderedJson::parse(embeddedDemoCatalogue);
    return document;
}

// The status is checked without stopping the test, and the body is parsed as JSON in every case,
// error replies included.
OrderedJson searchJson(DemoCatalogue &catalogue, const QueryParameters &parameters, int expectedStatus = 200)
{
    const SearchReply reply = catalogue.search(parameters);
    EXPECT_EQ(reply.status, expectedStatus) << reply.body;
    return OrderedJson::parse(reply.body);
}

std::vector<std::string> names(const OrderedJson &reply)
{
    std::vector<std::string> result;
    // A reply with no Feature member, as when nothing matches, gives an empty list.
    for (const auto &feature : reply.value("Feature", OrderedJson::array()))
        result.push_back(feature["Name"]);
    return result;
}

// Nishi-Shinjuku 2-chome and Marunouchi 1-chome.
constexpr const char *shinjukuLat = "35.6910";
constexpr const char *shinjukuLon = "139.6930";
// Kept as text because QueryParameters values are strings; the geo-sort case repeats the
// Nishi-Shinjuku pair as numbers for distanceKilometres.
constexpr const char *marunouchiLat = "35.6812";
constexpr const char *marunouchiLon = "139.7660";

TEST(DemoCatalogueContent, ManyRealisticPlacesInTwoDistricts)
{
    const auto &features = catalogueDocument()["Feature"];
    ASSERT_GE(features.size(), 80u);
    std::map<std::string, int> perWard;
    std::map<std::string, int> shopsPerBuilding;
    std::set<std::string> floorLabels;
    int buildingsAsList = 0;
    int buildingsAsObject = 0;
    int offices = 0;
    for (const auto &feature : features) {
        const auto &property = feature["Property"];
        const std::string address = property["Address"];
        // find gives the byte offset of the ward character, whose UTF-8 form takes three bytes, so
        // the key is the address up to and including it: "新宿区" for an address starting "新宿区西新宿".
        perWard[address.substr(0, address.find("区") + 3)]++;
        for (const auto &genre : property["Genre"])
            offices += genre["Name"] == "オフィスビル";
        const auto building = property.value("Building", OrderedJson());
        buildingsAsList += building.is_array();
        buildingsAsObject += building.is_object();
        // Building may be a list or a single object, and its first entry names the building; a
        // feature with a CatchCopy inside a building counts as one of that building's shops.
        const auto first = building.is_array() ? building[0] : building;
        if (first.is_object() && property.contains("CatchCopy"))
            shopsPerBuilding[first["Name"]]++;
        if (property.contains("PlaceInfo"))
            floorLabels.insert(property["PlaceInfo"]["FloorName"].get<std::string>());
    }
    EXPECT_EQ(perWard.size(), 2u);
    for (const auto &[ward, count] : perWard)
        EXPECT_GE(count, 35) << ward;
    EXPECT_GE(offices, 6);
    EXPECT_GE(buildingsAsList, 10);
    EXPECT_GE(buildingsAsObject, 5);
    // At least four buildings must each hold four or more such shops.
    EXPECT_GE(std::ranges::count_if(shopsPerBuilding, [](const auto &entry) { return entry.second >= 4; }),
              4);
    for (const char *label : {"B1F", "B2F", "3階", "地下1階", "32F", "1F"})
        EXPECT_TRUE(floorLabels.contains(label)) << label;
}

TEST(DemoCatalogueContent, LoadsAndKeepsEveryFeatureAsStored)
{
    DemoCatalogue catalogue = DemoCatalogue::fromJson(embeddedDemoCatalogue);
    // size() must match the stored feature count, so loading drops no feature.
    EXPECT_EQ(catalogue.size(), catalogueDocument()["Feature"].size());
    const OrderedJson reply = searchJson(catalogue, {{"query", "麺屋 こはく"}, {"results", "100"}});
    ASSERT_FALSE(reply["Feature"].empty());
    const auto &first = reply["Feature"][0];
    const auto stored = std::ranges::find_if(
        catalogueDocument()["Feature"], [&](const auto &feature) { return feature["Gid"] == first["Gid"]; });
    // The dumps are compared as text, so member order must survive loading and searching as well
    // as the values.
    EXPECT_EQ(first.dump(), stored->dump()) << "members, order and values as stored";
}

TEST(DemoCatalogueSearch, AnswersLikeTheLocalSearchService)
{
    struct Case
    {
        const char *name;
        QueryParameters parameters;
        std::function<void(const OrderedJson &)> check;
    };
    DemoCatalogue catalogue = DemoCatalogue::fromJson(embeddedDemoCatalogue);
    // Each case runs one search on the embedded catalogue and checks the reply in its own lambda;
    // the SCOPED_TRACE below labels any failure with the case name.
    const Case cases[] = {
        {"lunch near Nishi-Shinjuku, as the program asks",
         {{"query", "ランチ"},
          {"output", "json"},
          {"detail", "full"},
          {"results", "20"},
          {"sort", "geo"},
          {"lat", shinjukuLat},
          {"lon", shinjukuLon},
          {"dist", "3.75"}},
         [](const OrderedJson &reply) {
             ASSERT_EQ(reply["Feature"].size(), 20u);
             EXPECT_EQ(reply["ResultInfo"]["Count"], 20);
             EXPECT_GE(reply["ResultInfo"]["Total"].get<int>(), 35);
             double previous = 0;
             for (const auto &feature : reply["Feature"]) {
                 // Coordinates are one string with the longitude first, then a comma, then the
                 // latitude.
                 const std::string coordinates = feature["Geometry"]["Coordinates"];
                 const double lon = std::stod(coordinates.substr(0, coordinates.find(',')));
                 const double lat = std::stod(coordinates.substr(coordinates.find(',') + 1));
                 const double distance = distanceKilometres(35.6910, 139.6930, lat, lon);
                 // With sort=geo the distance from the query point never decreases down the list,
                 // and no place lies beyond dist, 3.75 km.
                 EXPECT_GE(distance, previous) << feature["Name"];
                 EXPECT_LE(distance, 3.75);
                 previous = distance;
                 EXPECT_NE(feature["Property"]["Address"].get<std::string>().find("新宿区"),
                           std::string::npos);
             }
         }},
        {"the walk radius keeps the other district out",
         {{"query", "ランチ"},
          {"results", "100"},
          {"lat", marunouchiLat},
          {"lon", marunouchiLon},
          {"dist", "3.75"}},
         [](const OrderedJson &reply) {
             // From the Marunouchi point, a 3.75 km radius lets through only addresses containing
             // "千代田区".
             for (const auto &feature : reply["Feature"])
                 EXPECT_NE(feature["Property"]["Address"].get<std::string>().find("千代田区"),
                           std::string::npos);
         }},
        {"without dist both districts are in reach (20 km)",
         {{"query", "ランチ"}, {"results", "100"}, {"lat", marunouchiLat}, {"lon", marunouchiLon}},
         [](const OrderedJson &reply) { EXPECT_GE(reply["Feature"].size(), 70u); }},
        {"genre words",
         {{"query", "カレー"}, {"results", "100"}},
         [](const OrderedJson &reply) {
             ASSERT_GE(reply["Feature"].size(), 5u);
             for (const auto &feature : reply["Feature"])
                 EXPECT_NE(feature.dump().find("カレー"), std::string::npos) << feature["Name"];
         }},
        {"every word must match, hiragana finds katakana, full-width finds ASCII",
         {{"query", "らーめん　西新宿"}, {"results", "100"}},
         [](const OrderedJson &reply) {
             // The query holds two words separated by an ideographic space, and every returned
             // feature must contain both, in their folded forms.
             ASSERT_FALSE(reply["Feature"].empty());
             for (const auto &feature : reply["Feature"]) {
                 const std::string text = feature.dump();
                 EXPECT_NE(text.find("ラーメン"), std::string::npos);
                 EXPECT_NE(text.find("西新宿"), std::string::npos);
             }
         }},
        {"a building's name finds the building and its shops",
         {{"query", "西新宿グランスクエア"}, {"results", "20"}},
         [](const OrderedJson &reply) {
             const auto found = names(reply);
             // The building itself must be among at least six matches, the rest being other
             // features that carry its name.
             EXPECT_GE(found.size(), 6u);
             EXPECT_NE(std::ranges::find(found, "西新宿グランスクエア"), found.end());
         }},
        {"results and start page through the matches",
         {{"query", "ランチ"}, {"results", "5"}, {"start", "3"}},
         [&](const OrderedJson &reply) {
             // With start=3 and results=5 the reply should hold matches 3 to 7, counting from 1.
             // Those are entries 2 to 6 of the first seven, so it is the last five of them.
             const auto all = names(searchJson(catalogue, {{"query", "ランチ"}, {"results", "7"}}));
             const std::vector<std::string> expected(all.begin() + 2, all.end());
             EXPECT_EQ(names(reply), expected);
             EXPECT_EQ(reply["ResultInfo"]["Start"], 3);
         }},
        {"nothing found: no Feature member",
         {{"query", "存在しない店名xyz"}},
         [](const OrderedJson &reply) {
             // When nothing matches, the Feature member is left out entirely rather than sent as
             // an empty array, while ResultInfo still reports zero counts.
             EXPECT_FALSE(reply.contains("Feature"));
             EXPECT_EQ(reply["ResultInfo"]["Count"], 0);
             EXPECT_EQ(reply["ResultInfo"]["Total"], 0);
         }},
        {"default of 10 results",
         {{"query", "ランチ"}},
         [](const OrderedJson &reply) { EXPECT_EQ(reply["Feature"].size(), 10u); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.check(searchJson(catalogue, c.parameters));
    }
}

TEST(DemoCatalogueSearch, RefusesParametersOutOfRange)
{
    DemoCatalogue catalogue = DemoCatalogue::fromJson(embeddedDemoCatalogue);
    // Refused in turn: lat without lon, a non-numeric lat, a latitude of 95, dist of 0 and of 21,
    // results of 0 and of 101, start of 0, and output=xml.
    const QueryParameters cases[] = {
        {{"query", "x"}, {"lat", "35.6"}},
        {{"query", "x"}, {"lat", "north"}, {"lon", "139.7"}},
        {{"query", "x"}, {"lat", "95"}, {"lon", "139.7"}},
        {{"query", "x"}, {"dist", "0"}},
        {{"query", "x"}, {"dist", "21"}},
        {{"query", "x"}, {"results", "0"}},
        {{"query", "x"}, {"results", "101"}},
        {{"query", "x"}, {"start", "0"}},
        {{"query", "x"}, {"output", "xml"}},
    };
    for (const QueryParameters &parameters : cases) {
        const OrderedJson reply = searchJson(catalogue, parameters, 400);
        // Each refusal carries a JSON Error object with a string Message, not just the 400 status.
        EXPECT_TRUE(reply["Error"]["Message"].is_string());
    }
}

TEST(DemoCatalogueSearch, ServedBehindTheSearchPathInDemoMode)
{
    TempDir dataDir;
    // Demo mode with a fresh temporary data folder, so each run starts empty.
    ServerConfig config = testConfig();
    config.demo = true;
    config.dataDir = dataDir.path();
    RunningServer server(config, quietDependencies());
    // The query value is UTF-8, percent-encoded, and the search is around the Marunouchi point
    // with a 3.75 km radius; 20 features must come back through the HTTP path.
    const auto response = server.client().Get(
        "/yahoo/localSearch?query=%E3%83%A9%E3%83%B3%E3%83%81&output=json&detail=full&results=20&sort=geo"
        "&lat=35.6812&lon=139.766&dist=3.75");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->get_header_value("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(OrderedJson::parse(response->body)["Feature"].size(), 20u);
}

TEST(DemoCatalogueLoad, RefusesFeaturesNotInTheYahooShape)
{
    // Each text must be refused: a top-level array, Feature as an object, a feature without Name,
    // one without Gid, Coordinates holding a single number, and one without Property.
    const char *cases[] = {
        R"([])",
        R"({"Feature":{}})",
        R"({"Feature":[{"Gid":"a","Geometry":{"Coordinates":"139.7,35.6"},"Property":{}}]})",
        R"({"Feature":[{"Name":"n","Geometry":{"Coordinates":"139.7,35.6"},"Property":{}}]})",
        R"({"Feature":[{"Name":"n","Gid":"a","Geometry":{"Coordinates":"139.7"},"Property":{}}]})",
        R"({"Feature":[{"Name":"n","Gid":"a","Geometry":{"Coordinates":"139.7,35.6"}}]})",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DemoCatalogue::fromJson(text), std::runtime_error);
    }
}

TEST(FoldForSearch, Table)
{
    // Folding maps full-width letters and digits to lower-case ASCII, hiragana to katakana, and
    // the ideographic space to an ASCII space.
    EXPECT_EQ(foldForSearch("ＡＢＣ１２３"), "abc123");
    EXPECT_EQ(foldForSearch("らーめん"), "ラーメン");
    EXPECT_EQ(foldForSearch("新宿　ランチ"), "新宿 ランチ");
    EXPECT_EQ(foldForSearch("Bistro"), "bistro");
    // An invalid byte such as 0xFF becomes U+FFFD, whose UTF-8 form is EF BF BD, and the bytes
    // around it are kept.
    EXPECT_EQ(foldForSearch(std::string("a\xff") + "b"), "a\xEF\xBF\xBD"
                                                         "b");
}

} // namespace
