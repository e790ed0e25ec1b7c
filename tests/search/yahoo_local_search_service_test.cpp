/*
 * Drives YahooLocalSearchService against a LoopbackHttpServer that answers queued canned replies
 * and records every request. It checks the exact requests of each search and the conversion of
 * features into places. It also checks the failures for malformed bodies, statuses other than 200,
 * wrong charsets, time-outs, size caps, refused connections and unusable proxy URLs. Services
 * reach the server through endpointBase in the transport options or through a proxy URL, and
 * finish runs the event loop until each search task ends. The YahooWire fixture gives every test
 * its own server and network manager, and liveReplies checks that no QNetworkReply outlives a
 * search.
 */
#include "loopback_http_server.h"
#include "search_test_support.h"
#include "services/search/yahoo_local_search_service.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

using namespace noonstride;
using namespace noonstride::test;

namespace {

// The path of every direct request; a proxy request goes to the proxy URL's own path instead.
constexpr const char *searchPath = "/search/local/V1/localSearch";
// "ラーメン", percent-encoded as UTF-8.
constexpr const char *ramenEncoded = "%E3%83%A9%E3%83%BC%E3%83%A1%E3%83%B3";
// The query of most searches; ramenEncoded is how it must appear on the wire.
const QString ramen = QStringLiteral("ラーメン");

// The Tokyo Metropolitan Government Building.
BaseLocation tochoBase()
{
    // Its lat and lng reappear verbatim in tochoGeo, so changing them changes every expected
    // request that uses it.
    return BaseLocation({.id = QStringLiteral("base-1"),
                         .name = QStringLiteral("東京都庁第一本庁舎"),
                         .lat = 35.68968,
                         .lng = 139.69173,
                         .floorLabel = QStringLiteral("32F"),
                         .floorNumber = 32});
}

// A base with only coordinates, for the cases that check how lat and lon are written.
BaseLocation baseAt(double lat, double lng)
{
    return BaseLocation(
        {.id = QStringLiteral("base-x"), .name = QStringLiteral("拠点"), .lat = lat, .lng = lng});
}

// Only the body is set; the other CannedReply members keep their defaults.
CannedReply fixtureReply(const char *fixture)
{
    return CannedReply{.body = readFixture(fixture)};
}

CannedReply jsonReply(std::string body)
{
    return CannedReply{.body = std::move(body)};
}

// The fixture parsed, for comparing a place's rawPayload with the feature it came from.
Json fixtureJson(const char *fixture)
{
    return Json::parse(readFixture(fixture));
}

// Matches on the prefixed Place id such as "yahoo-gJBt1XbQ3jY", not on the provider's own id. The
// pointer is into `places` and is valid only while that list lives; nullptr when no place matches.
const Place *findPlace(const QList<Place> &places, const QString &id)
{
    for (const Place &place : places) {
        if (place.id() == id)
            return &place;
    }
    return nullptr;
}

// Each test gets its own fixture, and with it its own server, with a queue of canned replies and a
// record of requests, and its own manager.
class YahooWire : public ::testing::Test
{
protected:
    YahooTransportOptions loopbackOptions() const
    {
        // Defaults for every limit, with only the endpoint moved to the loopback server so that
        // direct requests are recorded there.
        YahooTransportOptions options;
        options.endpointBase = server.url();
        return options;
    }

    YahooLocalSearchService direct(const QString &apiKey = QStringLiteral("test-key"))
    {
        return YahooLocalSearchService(apiKey, QString(), network, loopbackOptions());
    }

    // The options are used as given: unless they come from loopbackOptions, the requests do not
    // reach `server`.
    YahooLocalSearchService withOptions(YahooTransportOptions options)
    {
        return YahooLocalSearchService(QStringLiteral("test-key"), QString(), network, std::move(options));
    }

    YahooLocalSearchService viaProxy(const QString &pathAndQuery,
                                     const QString &apiKey = QStringLiteral("test-key"))
    {
        return YahooLocalSearchService(apiKey, server.url(pathAndQuery).toString(), network,
                                       loopbackOptions());
    }

    // The failure's text, checking its type; empty (and a test failure) when the search succeeds.
    template<typename FailureType> QString failureOf(QCoro::Task<QList<Place>> task)
    {
        try {
            // Only a throw reaches the catch clauses; a finished search falls through to the
            // failure below.
            finish(std::move(task));
        } catch (const FailureType &failure) {
            return failure.message();
        } catch (const std::exception &other) {
            ADD_FAILURE() << "unexpected failure type: " << other.what();
            return QString::fromUtf8(other.what());
        }
        ADD_FAILURE() << "the search succeeded";
        return QString();
    }

    // Replies that are still alive once the deferred deletions have run.
    qsizetype liveReplies()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return network.findChildren<QNetworkReply *>().size();
    }

    // Answers queued replies in order and records each request it receives.
    LoopbackHttpServer server;
    QNetworkAccessManager network;
};

// ---- the request ------------------------------------------------------------------------------------

struct RequestCase
{
    // Passed to SCOPED_TRACE so that a failing case names itself.
    const char *name;
    QString apiKey;
    std::optional<QString> proxyPathAndQuery; // none: direct
    std::optional<BaseLocation> base;
    bool limitToWalkRadius;
    QString query;
    SearchPurpose purpose;
    std::vector<const char *> replyFixtures; // then "nothing found"
    // The requests in the order sent, each as a path and a query string.
    std::vector<RecordedRequest> expected;
};

std::string tochoGeo()
{
    // The geo-sorting parameters that tochoBase produces, with its coordinates written as they
    // were given.
    return "&sort=geo&lat=35.68968&lon=139.69173";
}

std::string fixed(const std::string &query)
{
    // Parameters every request carries, in this order; `query` must already be percent-encoded.
    // Twenty results are asked for on each request.
    return "query=" + query + "&output=json&detail=full&results=20";
}

std::vector<RequestCase> requestCases()
{
    // The key comes first and only on direct requests; proxy requests carry none.
    const std::string appid = "appid=test-key&";
    // Percent-encoded forms of the base-location queries: as typed with an ASCII space, with an
    // ideographic space, and compact. Both spaced queries are retried in the compact form.
    const std::string centerSpaced =
        "%E6%96%B0%E5%AE%BF%20%E3%82%BB%E3%83%B3%E3%82%BF%E3%83%BC%E3%83%93%E3%83%AB";
    const std::string centerIdeographic =
        "%E6%96%B0%E5%AE%BF%E3%80%80%E3%82%BB%E3%83%B3%E3%82%BF%E3%83%BC%E3%83%93%E3%83%AB";
    const std::string centerCompact =
        "%E6%96%B0%E5%AE%BF%E3%82%BB%E3%83%B3%E3%82%BF%E3%83%BC%E3%83%93%E3%83%AB";
    const auto lunch = SearchPurpose::lunchPlace;
    const auto baseSearch = SearchPurpose::baseLocation;
    const QString key = QStringLiteral("test-key");
    // These cases pin down the following rules. dist=3.75 is sent only with the switch on, and
    // sort, lat and lon only with a base. A lunch search with a base and the switch on that finds
    // nothing is sent once more without dist. A base-location query with a space is sent as typed,
    // then compact. The proxy's own query is replaced. The query is trimmed and percent-encoded,
    // with ~ left as it is.
    return {
        {"direct lunch search with nothing found is sent again without dist",
         key,
         std::nullopt,
         tochoBase(),
         true,
         ramen,
         lunch,
         {},
         {{searchPath, appid + fixed(ramenEncoded) + tochoGeo() + "&dist=3.75"},
          {searchPath, appid + fixed(ramenEncoded) + tochoGeo()}}},
        {"direct lunch search with results is not retried",
         key,
         std::nullopt,
         tochoBase(),
         true,
         ramen,
         lunch,
         {"lunch_nishishinjuku.json"},
         {{searchPath, appid + fixed(ramenEncoded) + tochoGeo() + "&dist=3.75"}}},
        {"proxy gets no appid even with a key, and its own query is dropped",
         key,
         QStringLiteral("/yahoo/localSearch?token=secret&query=old"),
         tochoBase(),
         true,
         ramen,
         lunch,
         {"lunch_nishishinjuku.json"},
         {{"/yahoo/localSearch", fixed(ramenEncoded) + tochoGeo() + "&dist=3.75"}}},
        {"proxy without a key",
         QString(),
         QStringLiteral("/yahoo/localSearch"),
         std::nullopt,
         false,
         ramen,
         lunch,
         {},
         {{"/yahoo/localSearch", fixed(ramenEncoded)}}},
        {"no base with the switch on sends dist without sort, lat, lon and is never retried",
         key,
         std::nullopt,
         std::nullopt,
         true,
         ramen,
         lunch,
         {},
         {{searchPath, appid + fixed(ramenEncoded) + "&dist=3.75"}}},
        {"base with the switch off: an empty result is final",
         key,
         std::nullopt,
         tochoBase(),
         false,
         ramen,
         lunch,
         {},
         {{searchPath, appid + fixed(ramenEncoded) + tochoGeo()}}},
        {"base-location query with a space: as typed, then without the space",
         key,
         std::nullopt,
         std::nullopt,
         false,
         QStringLiteral("新宿 センタービル"),
         baseSearch,
         {},
         {{searchPath, appid + fixed(centerSpaced)}, {searchPath, appid + fixed(centerCompact)}}},
        {"base-location query with an ideographic space",
         key,
         std::nullopt,
         std::nullopt,
         false,
         QStringLiteral("新宿　センタービル"),
         baseSearch,
         {},
         {{searchPath, appid + fixed(centerIdeographic)}, {searchPath, appid + fixed(centerCompact)}}},
        {"base-location query of one word: one request",
         key,
         std::nullopt,
         std::nullopt,
         false,
         QStringLiteral("新宿センタービル"),
         baseSearch,
         {},
         {{searchPath, appid + fixed(centerCompact)}}},
        {"base-location search with a base and the switch on is not retried",
         key,
         std::nullopt,
         tochoBase(),
         true,
         QStringLiteral("新宿センタービル"),
         baseSearch,
         {},
         {{searchPath, appid + fixed(centerCompact) + tochoGeo() + "&dist=3.75"}}},
        {"reserved characters in key and query are percent-encoded",
         QStringLiteral("a b&c"),
         std::nullopt,
         std::nullopt,
         false,
         QStringLiteral("カフェ & bar=1+2,#3%/~*'()"),
         lunch,
         {},
         {{searchPath,
           "appid=a%20b%26c&" +
               fixed("%E3%82%AB%E3%83%95%E3%82%A7%20%26%20bar%3D1%2B2%2C%233%25%2F~%2A%27%28%29")}}},
        {"integral coordinates keep one decimal place",
         key,
         std::nullopt,
         baseAt(35.0, -139.0),
         false,
         ramen,
         lunch,
         {},
         {{searchPath, appid + fixed(ramenEncoded) + "&sort=geo&lat=35.0&lon=-139.0"}}},
        {"coordinates are the shortest text that reads back",
         key,
         std::nullopt,
         baseAt(0.1 + 0.2, 1e-7),
         false,
         ramen,
         lunch,
         {},
         {{searchPath, appid + fixed(ramenEncoded) + "&sort=geo&lat=0.30000000000000004&lon=0.0000001"}}},
        {"surrounding white space of the query is not sent",
         key,
         std::nullopt,
         std::nullopt,
         false,
         QStringLiteral(" \t%1　").arg(ramen),
         lunch,
         {},
         {{searchPath, appid + fixed(ramenEncoded)}}},
    };
}

TEST_F(YahooWire, SendsTheRequestsOfEachSearch)
{
    for (const RequestCase &c : requestCases()) {
        SCOPED_TRACE(c.name);
        // A server per case, so the requests compared are this case's only and its reply queue
        // starts empty.
        LoopbackHttpServer caseServer;
        YahooTransportOptions options;
        options.endpointBase = caseServer.url();
        for (const char *fixture : c.replyFixtures)
            caseServer.enqueue(fixtureReply(fixture));
        // An absent proxy becomes the empty string, which means a direct request to caseServer
        // through options.endpointBase.
        YahooLocalSearchService service(
            c.apiKey, c.proxyPathAndQuery ? caseServer.url(*c.proxyPathAndQuery).toString() : QString(),
            network, options);
        // The places are ignored; only the requests sent are compared.
        finish(service.search(c.base, c.limitToWalkRadius, c.query, c.purpose));
        // The whole list is compared, so an extra or missing retry fails the case as surely as a
        // wrong parameter.
        EXPECT_EQ(caseServer.requests(), c.expected);
    }
}

// The URL a request goes to is the one the service reports: the real Yahoo host for direct requests.
TEST(YahooRequestUrl, DirectRequestsGoToYahooOverHttps)
{
    QNetworkAccessManager network;
    // No options, so the default endpoint is used; requestUrl builds the URL without sending
    // anything.
    const YahooLocalSearchService service(QStringLiteral("KEY"), QString(), network);
    const QUrl url = service.requestUrl(tochoBase(), true, ramen);
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.host(), QStringLiteral("map.yahooapis.jp"));
    EXPECT_EQ(url.path(), QStringLiteral("/search/local/V1/localSearch"));
    EXPECT_EQ(url.query(QUrl::FullyEncoded).toStdString(),
              "appid=KEY&" + fixed(ramenEncoded) + tochoGeo() + "&dist=3.75");
}

// Prints one real request URL of each kind (placeholder key) for the record of this change.
TEST(YahooRequestUrl, PrintsExampleRequestUrls)
{
    QNetworkAccessManager network;
    const YahooLocalSearchService service(QStringLiteral("YOUR_YAHOO_APP_ID"), QString(), network);
    const QUrl lunch = service.requestUrl(tochoBase(), true, ramen);
    // A base-location query with a space yields two variants, as typed and compact, and each is
    // printed as its own URL.
    const QStringList baseVariants = YahooLocalSearchService::queryVariants(
        QStringLiteral("新宿 センタービル"), SearchPurpose::baseLocation);
    ASSERT_EQ(baseVariants.size(), 2);
    std::cout << "EXAMPLE REQUEST URL (lunch search): " << lunch.toEncoded().toStdString() << '\n';
    for (const QString &variant : baseVariants) {
        std::cout << "EXAMPLE REQUEST URL (base-location search): "
                  << service.requestUrl(std::nullopt, false, variant).toEncoded().toStdString() << '\n';
    }
}

// ---- from feature to place ----------------------------------------------------------------------

TEST_F(YahooWire, ConvertsEveryFeatureOfARealisticReply)
{
    server.enqueue(fixtureReply("lunch_nishishinjuku.json"));
    auto service = direct();
    // No base, so there is one request, answered by the fixture.
    const QList<Place> places = finish(service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace));
    ASSERT_EQ(places.size(), 3);
    // The fixture's features, so the first place's payload can be compared with its source.
    const Json features = fixtureJson("lunch_nishishinjuku.json")["Feature"];

    const Place *ramenShop = findPlace(places, QStringLiteral("yahoo-gJBt1XbQ3jY"));
    ASSERT_TRUE(ramenShop);
    // The id is "yahoo-" plus the Gid, and floor "B1F" becomes -1. rawPayload is copied from the
    // result because it is checked on its own below.
    Place::Fields expected{
        .id = QStringLiteral("yahoo-gJBt1XbQ3jY"),
        .provider = QStringLiteral("yahoo"),
        .providerPlaceId = QStringLiteral("gJBt1XbQ3jY"),
        .name = QStringLiteral("麺処 西新宿一丁"),
        .lat = 35.6914,
        .lng = 139.6941,
        .address = QStringLiteral("東京都新宿区西新宿2-4-1 新宿NSビルB1F"),
        .buildingName = QStringLiteral("新宿NSビル"),
        .floorLabel = QStringLiteral("B1F"),
        .floorNumber = -1,
        .entranceFloorLabel = QString(),
        .entranceFloorNumber = std::nullopt,
        .hasElevator = true,
        .elevatorRideCount = std::nullopt,
        .category = QStringLiteral("ラーメン, つけ麺"), // the genre with an empty name is left out
        .rawPayload = ramenShop->rawPayload(),
    };
    EXPECT_EQ(ramenShop->fields(), expected);
    // The whole feature, members in the order received, no white space between tokens.
    EXPECT_TRUE(ramenShop->rawPayload().startsWith(
        QStringLiteral(R"({"Id":"11856401","Gid":"gJBt1XbQ3jY","Name":"麺処 西新宿一丁","Geometry":)"
                       R"({"Type":"point","Coordinates":"139.6941,35.6914"},"Category":[],"Description":"",)"
                       R"("Style":[],"Property":{"Uid":"3f5c0d1a","CassetteId":"b4a7f9e1",)")));
    // Parsed back, the payload equals the fixture's first feature, so no member is lost or
    // changed.
    EXPECT_EQ(Json::parse(ramenShop->rawPayload().toStdString()), features[0]);

    const Place *curry = findPlace(places, QStringLiteral("yahoo-hK9s2YcR4kZ"));
    ASSERT_TRUE(curry);
    EXPECT_EQ(curry->buildingName(), QStringLiteral("新宿センタービル")); // building given as an object
    EXPECT_EQ(curry->floorLabel(), QStringLiteral("3"));                  // its "Floor", a number, as text
    EXPECT_EQ(curry->floorNumber(), 3);
    EXPECT_EQ(curry->category(), QStringLiteral("カレー"));
    EXPECT_EQ(curry->rawPayload(),
              QStringLiteral(
                  R"({"Id":"11856402","Gid":"hK9s2YcR4kZ","Name":"スパイスカレー 新宿センター",)"
                  R"("Geometry":{"Type":"point","Coordinates":"139.6924,35.6921"},"Property":)"
                  R"({"Address":"東京都新宿区西新宿1-25-1","Genre":[{"Code":"0103001","Name":"カレー"}],)"
                  R"("Building":{"Id":"B0013104002","Name":"新宿センタービル","Floor":3},)"
                  R"("Tel1":"03-2345-6789"}})"));

    const Place *soba = findPlace(places, QStringLiteral("yahoo-11856403")); // no "Gid": "Id"
    ASSERT_TRUE(soba);
    // Without a Gid, the Id serves both as the provider id and as the suffix of the place id.
    EXPECT_EQ(soba->providerPlaceId(), QStringLiteral("11856403"));
    EXPECT_EQ(soba->floorLabel(), QStringLiteral("3階"));
    EXPECT_EQ(soba->floorNumber(), 3);
    EXPECT_EQ(soba->buildingName(), QString());
    // Genre names are joined with ", ".
    EXPECT_EQ(soba->category(), QStringLiteral("そば, うどん"));
    EXPECT_EQ(soba->lat(), 35.68968);
    EXPECT_EQ(soba->lng(), 139.69173);
}

TEST_F(YahooWire, FeaturesWithoutIdentifiersShareTheUnknownId)
{
    // Neither feature has a Gid or an Id, so both fall back to "unknown".
    server.enqueue(jsonReply(R"({"Feature":[{"Name":"弁当 A","Geometry":{"Coordinates":"139.69,35.69"}},)"
                             R"({"Name":"弁当 B","Geometry":{"Coordinates":"139.70,35.70"}}]})"));
    auto service = direct();
    const QList<Place> places =
        finish(service.search(std::nullopt, false, QStringLiteral("弁当"), SearchPurpose::lunchPlace));
    ASSERT_EQ(places.size(), 2);
    // The two places share one id: lunch results are not merged or renamed when ids collide.
    EXPECT_EQ(idsOf(places), QStringList({QStringLiteral("yahoo-unknown"), QStringLiteral("yahoo-unknown")}));
    // providerPlaceId is the bare "unknown", without the prefix.
    EXPECT_EQ(places[0].providerPlaceId(), QStringLiteral("unknown"));
}

// ---- replies of the wrong form --------------------------------------------------------------------

TEST_F(YahooWire, RepliesWithoutCandidatesGiveAnEmptyList)
{
    // Three forms of no candidates: the fixture, a null Feature and an empty Feature list. None of
    // them is a format failure.
    const CannedReply replies[] = {
        fixtureReply("nothing_found.json"),
        jsonReply(R"({"ResultInfo":{"Count":0},"Feature":null})"),
        jsonReply(R"({"Feature":[]})"),
    };
    for (const CannedReply &reply : replies) {
        SCOPED_TRACE(reply.body);
        // Each search here is a single request, so one reply per case empties the queue.
        server.enqueue(reply);
        auto service = direct();
        // Each check uses a new service; the searches differ only in the reply they get.
        EXPECT_TRUE(finish(service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace)).isEmpty());
    }
}

TEST_F(YahooWire, AMemberOfTheWrongKindFailsTheSearchNamingIt)
{
    // Each message names the path to the member, list indices included, along with its actual kind
    // and the kind expected.
    const struct
    {
        const char *body;
        const char *message;
    } cases[] = {
        {R"([])", "Yahoo API response: the body is a list, not an object"},
        {R"("Feature")", "Yahoo API response: the body is a text, not an object"},
        {R"({"Feature":{"Gid":"g"}})", "Yahoo API response: Feature is an object, not a list"},
        {R"({"Feature":[{"Gid":"g"},"x"]})", "Yahoo API response: Feature[1] is a text, not an object"},
        {R"({"Feature":[{"Gid":7}]})", "Yahoo API response: Feature[0].Gid is a number, not a text"},
        {R"({"Feature":[{"Id":true}]})", "Yahoo API response: Feature[0].Id is a boolean, not a text"},
        {R"({"Feature":[{"Name":["麺"]}]})", "Yahoo API response: Feature[0].Name is a list, not a text"},
        {R"({"Feature":[{"Geometry":"139.69,35.69"}]})",
         "Yahoo API response: Feature[0].Geometry is a text, not an object"},
        {R"({"Feature":[{"Geometry":{"Coordinates":[139.69,35.69]}}]})",
         "Yahoo API response: Feature[0].Geometry.Coordinates is a list, not a text"},
        {R"({"Feature":[{"Property":[]}]})",
         "Yahoo API response: Feature[0].Property is a list, not an object"},
        {R"({"Feature":[{"Property":{"Address":13104}}]})",
         "Yahoo API response: Feature[0].Property.Address is a number, not a text"},
        {R"({"Feature":[{"Property":{"PlaceInfo":"B1F"}}]})",
         "Yahoo API response: Feature[0].Property.PlaceInfo is a text, not an object"},
        {R"({"Feature":[{"Property":{"PlaceInfo":{"FloorName":1}}}]})",
         "Yahoo API response: Feature[0].Property.PlaceInfo.FloorName is a number, not a text"},
        {R"({"Feature":[{"Property":{"Building":[{"Name":{"ja":"新宿NSビル"}}]}}]})",
         "Yahoo API response: Feature[0].Property.Building[0].Name is an object, not a text"},
        {R"({"Feature":[{"Property":{"Building":{"Name":false}}}]})",
         "Yahoo API response: Feature[0].Property.Building.Name is a boolean, not a text"},
        {R"({"Feature":[{"Property":{"Genre":{"Name":"ラーメン"}}}]})",
         "Yahoo API response: Feature[0].Property.Genre is an object, not a list"},
        {R"({"Feature":[{"Property":{"Genre":[{"Name":"ラーメン"},"カレー"]}}]})",
         "Yahoo API response: Feature[0].Property.Genre[1] is a text, not an object"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        server.enqueue(jsonReply(c.body));
        auto service = direct();
        EXPECT_EQ(failureOf<YahooResponseFormatFailure>(
                      service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace)),
                  QString::fromUtf8(c.message));
    }
}

TEST_F(YahooWire, ABodyThatIsNotJsonFails)
{
    // The body is HTML under a text/html type. The message ends with the parser's detail, so only
    // its start is checked.
    server.enqueue(
        CannedReply{.contentType = "text/html; charset=UTF-8", .body = "<html>maintenance</html>"});
    auto service = direct();
    const QString message = failureOf<YahooResponseFormatFailure>(
        service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Yahoo API response is not valid JSON: ")))
        << message.toStdString();
}

TEST_F(YahooWire, ADeeplyNestedReplyFailsInsteadOfExhaustingTheStack)
{
    // 100000 levels against a limit of 256, nested inside a feature member rather than at the top.
    const std::size_t depth = 100000;
    server.enqueue(jsonReply(R"({"Feature":[{"Gid":"g","Extra":)" + std::string(depth, '[') +
                             std::string(depth, ']') + "}]}"));
    auto service = direct();
    EXPECT_EQ(failureOf<YahooResponseFormatFailure>(
                  service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace)),
              QStringLiteral("Yahoo API response is nested more than 256 levels deep"));
}

// ---- status codes ---------------------------------------------------------------------------------

TEST_F(YahooWire, AStatusOtherThan200FailsTheSearch)
{
    // Only 200 succeeds. A 204 with no body, a 201, and a 503 whose body holds valid candidates
    // all fail with the status in the message.
    const struct
    {
        int status;
        std::string body;
    } cases[] = {
        {204, ""},
        {403, readFixture("error_forbidden.json")},
        {400, R"({"Error":{"Message":"Bad Request"}})"},
        {401, R"({"Error":{"Message":"Unauthorized"}})"},
        {500, R"({"Error":{"Message":"Internal Server Error"}})"},
        {503, readFixture("lunch_nishishinjuku.json")}, // a body with candidates does not count
        {201, readFixture("lunch_nishishinjuku.json")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        server.enqueue(CannedReply{.status = c.status, .body = c.body});
        auto service = direct();
        // With a base and the switch on, an empty success would be retried; the failure ends the
        // search instead.
        EXPECT_EQ(failureOf<YahooApiRequestFailure>(
                      service.search(tochoBase(), true, ramen, SearchPurpose::lunchPlace)),
                  QStringLiteral("Exception: Yahoo API request failed: %1").arg(c.status));
    }
}

TEST_F(YahooWire, AFailedLaterRequestDropsTheEarlierResults)
{
    // The spaced query makes two variant requests. The first succeeds and the second fails with
    // 500, so the whole search fails instead of returning the first variant's places.
    server.enqueue(fixtureReply("base_shinjuku_center_building.json"));
    server.enqueue(CannedReply{.status = 500, .body = R"({"Error":{"Message":"Internal Server Error"}})"});
    auto service = direct();
    EXPECT_EQ(failureOf<YahooApiRequestFailure>(service.search(
                  std::nullopt, false, QStringLiteral("新宿 センタービル"), SearchPurpose::baseLocation)),
              QStringLiteral("Exception: Yahoo API request failed: 500"));
    // Both variants were sent before the failure ended the search.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(YahooWire, AFailedBroaderRetryFailsTheSearch)
{
    // Nothing found with a base and the switch on triggers the broader retry without dist, and its
    // 503 fails the whole search.
    server.enqueue(fixtureReply("nothing_found.json"));
    server.enqueue(CannedReply{.status = 503, .body = R"({"Error":{"Message":"Service Unavailable"}})"});
    auto service = direct();
    EXPECT_EQ(failureOf<YahooApiRequestFailure>(
                  service.search(tochoBase(), true, ramen, SearchPurpose::lunchPlace)),
              QStringLiteral("Exception: Yahoo API request failed: 503"));
}

// ---- character sets -------------------------------------------------------------------------------

TEST_F(YahooWire, DecodesTheBodyByItsDeclaredCharset)
{
    // Its Name bytes are not UTF-8; the cases below read them as ISO-8859-1, declared or by
    // fallback.
    const std::string latin1Feature = "{\"Feature\":[{\"Gid\":\"l1\",\"Name\":\"Caf\xe9 Cr\xe8me\"}]}";
    const std::string utf8Feature = R"({"Feature":[{"Gid":"u1","Name":"とんかつ 西新宿"}]})";
    // The charset parameter is matched regardless of case and quotes. Without one, JSON defaults
    // to UTF-8 and other text types to Latin-1, so UTF-8 bytes under text/javascript come out with
    // each byte read as one Latin-1 character.
    const struct
    {
        const char *name;
        std::string contentType;
        std::string body;
        QString placeName;
    } cases[] = {
        {"Shift_JIS declared", "application/json; charset=Shift_JIS", readFixture("lunch_shift_jis.json"),
         QStringLiteral("とんかつ 西新宿")},
        {"quoted lower-case charset", "application/json;charset=\"shift_jis\"",
         readFixture("lunch_shift_jis.json"), QStringLiteral("とんかつ 西新宿")},
        {"ISO-8859-1 declared", "application/json; charset=ISO-8859-1", latin1Feature,
         QStringLiteral("Café Crème")},
        {"UTF-8 declared", "application/json; charset=utf-8", utf8Feature, QStringLiteral("とんかつ 西新宿")},
        {"JSON without a charset is UTF-8", "application/json", utf8Feature,
         QStringLiteral("とんかつ 西新宿")},
        {"text without a charset is Latin-1", "text/plain", latin1Feature, QStringLiteral("Café Crème")},
        {"UTF-8 bytes sent as text without a charset read as Latin-1", "text/javascript", utf8Feature,
         QString::fromLatin1(QByteArray::fromStdString("とんかつ 西新宿"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(CannedReply{.contentType = c.contentType, .body = c.body});
        // A new service per case; the places depend only on the type header and the body.
        auto service = direct();
        const QList<Place> places =
            finish(service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace));
        ASSERT_EQ(places.size(), 1);
        EXPECT_EQ(places[0].name(), c.placeName);
    }
    // The Shift_JIS fixture's floor, decoded too.
    server.enqueue(CannedReply{.contentType = "application/json; charset=Shift_JIS",
                               .body = readFixture("lunch_shift_jis.json")});
    // A second search on the same fixture checks that a member other than Name is also decoded by
    // the declared charset, its floor label giving -1.
    auto service = direct();
    const QList<Place> places = finish(service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace));
    ASSERT_EQ(places.size(), 1);
    EXPECT_EQ(places[0].floorLabel(), QStringLiteral("地下1階"));
    EXPECT_EQ(places[0].floorNumber(), -1);
}

TEST_F(YahooWire, BytesThatAreInvalidInTheDeclaredCharsetFail)
{
    // The message names the charset the bytes were checked against; JSON with no charset is
    // checked as UTF-8.
    const struct
    {
        std::string contentType;
        std::string body;
        const char *message;
    } cases[] = {
        {"application/json; charset=UTF-8", "{\"Feature\":[{\"Name\":\"\xff\xfe\"}]}",
         "Yahoo API response is not valid UTF-8 text"},
        {"application/json", "{\"Feature\":[{\"Name\":\"\xe6\x96\"}]}",
         "Yahoo API response is not valid UTF-8 text"},
        {"application/json; charset=Shift_JIS", "{\"Feature\":[{\"Name\":\"\x81\x20\"}]}",
         "Yahoo API response is not valid Shift_JIS text"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.contentType);
        server.enqueue(CannedReply{.contentType = c.contentType, .body = c.body});
        auto service = direct();
        EXPECT_EQ(failureOf<YahooResponseFormatFailure>(
                      service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace)),
                  QString::fromUtf8(c.message));
    }
}

// ---- transport ------------------------------------------------------------------------------------

TEST_F(YahooWire, AReplyThatNeverComesTimesOut)
{
    // The reply never arrives. After 300 ms without data the transfer fails, and the message
    // quotes the limit as "0.3 s".
    server.enqueue(CannedReply{.hang = true});
    YahooTransportOptions options = loopbackOptions();
    options.transferTimeout = std::chrono::milliseconds(300);
    auto service = withOptions(options);
    EXPECT_EQ(
        failureOf<YahooTransportFailure>(service.search(tochoBase(), true, ramen, SearchPurpose::lunchPlace)),
        QStringLiteral("Yahoo API request timed out: no data for 0.3 s"));
    EXPECT_EQ(server.requests().size(), 1u); // no broader retry after a failure
}

TEST_F(YahooWire, AReplyLargerThanTheCapIsAborted)
{
    // A valid reply padded with blanks to exactly `size` bytes.
    const auto paddedReply = [](std::size_t size) {
        // resize pads with spaces, which JSON allows after the value. The fixture must be shorter
        // than the smallest size asked for, or resize would cut it.
        std::string body = readFixture("lunch_nishishinjuku.json");
        body.resize(size, ' ');
        return body;
    };
    // 64 KiB, quoted in the message as 65536 bytes.
    const qint64 cap = 64 * 1024;
    // A body of exactly the cap passes, both with a Content-Length and chunked. One byte more
    // fails, and so do bodies far over the cap, whether or not their length is announced.
    const struct
    {
        const char *name;
        std::size_t bodySize;
        bool chunked;
        bool fails;
    } cases[] = {
        {"exactly the cap", cap, false, false},
        {"exactly the cap, chunked", cap, true, false},
        {"one byte more", cap + 1, false, true},
        {"far more, with a Content-Length", 1024 * 1024, false, true},
        {"far more, chunked without a length", 1024 * 1024, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(CannedReply{.body = paddedReply(c.bodySize), .chunked = c.chunked});
        YahooTransportOptions options = loopbackOptions();
        options.maxReplyBytes = cap;
        auto service = withOptions(options);
        auto task = service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace);
        if (c.fails) {
            EXPECT_EQ(failureOf<YahooTransportFailure>(std::move(task)),
                      QStringLiteral("Yahoo API reply is larger than 65536 bytes; the request was aborted"));
        } else {
            // The padded fixture still yields its three places.
            EXPECT_EQ(finish(std::move(task)).size(), 3);
        }
    }
}

TEST_F(YahooWire, TheDefaultCapIsFourMebibytes)
{
    // 5 MiB of spaces, over the default limit; the message states that limit as "4 MiB" rather
    // than in bytes.
    server.enqueue(CannedReply{.body = std::string(5 * 1024 * 1024, ' ')});
    auto service = direct();
    EXPECT_EQ(failureOf<YahooTransportFailure>(
                  service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace)),
              QStringLiteral("Yahoo API reply is larger than 4 MiB; the request was aborted"));
}

TEST_F(YahooWire, ARefusedConnectionPassesTheNetworkError)
{
    QTcpServer closed;
    // A port that had a listener a moment ago and has none now, so connecting to it is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    YahooTransportOptions options;
    options.endpointBase = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    auto service = withOptions(options);
    // The network error's text is passed on as the whole message.
    EXPECT_EQ(failureOf<YahooTransportFailure>(
                  service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace)),
              QStringLiteral("Connection refused"));
}

TEST_F(YahooWire, AnUnusableProxyUrlFailsWithoutARequest)
{
    // A URL that cannot be parsed gets the parser's detail after the prefix, so only the prefix is
    // compared. A text with no scheme reports the empty scheme.
    const struct
    {
        QString proxy;
        const char *message;
    } cases[] = {
        {QStringLiteral("http://[::1/yahoo/localSearch"), "Invalid proxy URL: "},
        {QStringLiteral("ftp://127.0.0.1/yahoo/localSearch"),
         "Invalid proxy URL: unsupported scheme \"ftp\" (http or https expected)"},
        {QStringLiteral("file:///etc/passwd"),
         "Invalid proxy URL: unsupported scheme \"file\" (http or https expected)"},
        {QStringLiteral("127.0.0.1/yahoo/localSearch"),
         "Invalid proxy URL: unsupported scheme \"\" (http or https expected)"},
        {QStringLiteral("http:///yahoo/localSearch"), "Invalid proxy URL: no host"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.proxy.toStdString());
        YahooLocalSearchService service(QStringLiteral("test-key"), c.proxy, network, loopbackOptions());
        const QString message = failureOf<YahooTransportFailure>(
            service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace));
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.message))) << message.toStdString();
    }
    // No case sent any request to `server`.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(YahooWire, CookiesOfTheSharedManagerAreNeitherKeptNorSent)
{
    // The reply sets a cookie; the second search must neither send it nor leave it in the
    // manager's jar.
    server.enqueue(CannedReply{.body = readFixture("nothing_found.json"), .setCookie = "B=abc123; Path=/"});
    auto service = direct();
    finish(service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace));
    finish(service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace));
    ASSERT_EQ(server.requests().size(), 2u);
    // An empty cookie field means the second request carried no cookie from the first reply.
    EXPECT_EQ(server.requests()[1].cookie, "");
    EXPECT_TRUE(network.cookieJar()->cookiesForUrl(server.url()).isEmpty());
}

// ---- lifetime -------------------------------------------------------------------------------------

TEST_F(YahooWire, TheServiceMayGoAwayWhileItsSearchRuns)
{
    server.enqueue(fixtureReply("lunch_nishishinjuku.json"));
    auto service = std::make_unique<YahooLocalSearchService>(QStringLiteral("test-key"), QString(), network,
                                                             loopbackOptions());
    QCoro::Task<QList<Place>> task = service->search(std::nullopt, false, ramen, SearchPurpose::lunchPlace);
    // The service is destroyed before the event loop runs, so the task must get its reply and
    // build its places without touching the service object.
    service.reset();
    // All three places of the fixture arrive even though the service is gone.
    EXPECT_EQ(finish(std::move(task)).size(), 3);
}

TEST_F(YahooWire, EveryReplyIsDeletedHoweverTheSearchEnds)
{
    // One case for each way a search ends: success, a bad status, a wrong member kind, a time-out,
    // and a reply of 256 KiB against a 64 KiB cap.
    const struct
    {
        const char *name;
        CannedReply reply;
    } cases[] = {
        {"success", fixtureReply("lunch_nishishinjuku.json")},
        {"status 403", CannedReply{.status = 403, .body = readFixture("error_forbidden.json")}},
        {"wrong member kind", jsonReply(R"({"Feature":[{"Gid":1}]})")},
        {"time-out", CannedReply{.hang = true}},
        {"too large", CannedReply{.body = std::string(256 * 1024, ' ')}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.reply);
        YahooTransportOptions options = loopbackOptions();
        options.transferTimeout = std::chrono::milliseconds(300);
        options.maxReplyBytes = 64 * 1024;
        auto service = withOptions(options);
        // Every failure is swallowed; only the live-reply count matters here.
        try {
            finish(service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace));
        } catch (const Failure &) {
        }
        // A reply left undeleted on any of these paths shows up here as a count above zero.
        EXPECT_EQ(liveReplies(), 0);
    }
}

// ---- base-location searches ------------------------------------------------------------------------

TEST_F(YahooWire, BaseLocationResultsOfAllVariantsBecomeOneCandidatePerBuilding)
{
    // The spaced query sends two variants, answered by these two fixtures in order.
    server.enqueue(fixtureReply("base_shinjuku_center_building.json"));
    server.enqueue(fixtureReply("base_compact_variant.json"));
    auto service = direct();
    const QList<Place> places = finish(service.search(
        std::nullopt, false, QStringLiteral("新宿 センタービル"), SearchPurpose::baseLocation));
    // Results of both variants are grouped by building into ids "base-<building>", in the order
    // the service returns them.
    EXPECT_EQ(idsOf(places),
              QStringList({QStringLiteral("base-新宿センタービル"), QStringLiteral("base-新宿三井ビル")}));
    ASSERT_EQ(places.size(), 2);
    EXPECT_EQ(places[0].category(), QStringLiteral("BaseLocation"));
    // The group's payload is a JSON object built by the service, marking its source and how many
    // results it groups.
    const Json group = Json::parse(places[0].rawPayload().toStdString());
    EXPECT_EQ(group["source"], "base_location_group");
    EXPECT_EQ(group["candidateCount"], 3);
}

TEST_F(YahooWire, BaseLocationSearchInfersTheSharedBuilding)
{
    // No name or building contains the query, and all results share one address.
    server.enqueue(fixtureReply("base_shinjuku_center_building.json"));
    auto service = direct();
    const QList<Place> places = finish(
        service.search(std::nullopt, false, QStringLiteral("西新宿1-25-1"), SearchPurpose::baseLocation));
    ASSERT_FALSE(places.isEmpty());
    // With nothing to match, the query text itself names the inferred building.
    EXPECT_EQ(places[0].name(), QStringLiteral("西新宿1-25-1"));
    const Json group = Json::parse(places[0].rawPayload().toStdString());
    ASSERT_EQ(group["members"].size(), 1u);
    EXPECT_EQ(group["members"][0]["category"], "BaseLocation");
    // The one member's id is "yahoo-inferred-" followed by the query.
    EXPECT_EQ(group["members"][0]["id"], "yahoo-inferred-西新宿1-25-1");
}

} // namespace
