/*
 * Tests how CompositePlaceSearchService chooses between the Yahoo transport and the mock provider,
 * and what it does around them, with every Yahoo request sent to a loopback HTTP server. The
 * fixture points the direct endpoint at that server and turns a proxy path into a URL on it. Both
 * routes therefore leave a recorded request, and its path shows which route was taken. A mock
 * answer leaves no request, which is how the tests tell the providers apart. The default reply is
 * the lunch_nishishinjuku.json fixture, and single tests queue other replies with enqueue.
 */
#include "loopback_http_server.h"
#include "search_test_support.h"
#include "services/search/composite_place_search_service.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>
#include <memory>

using namespace noonstride;
using namespace noonstride::test;

namespace {

// A request arriving at this path shows the proxy route was taken; the direct route arrives at
// /search/local/V1/localSearch instead.
const QString proxyPath = QStringLiteral("/yahoo/localSearch");

class CompositeSearch : public ::testing::Test
{
protected:
    CompositeSearch()
    {
        server.setDefaultReply(CannedReply{.body = readFixture("lunch_nishishinjuku.json")});
    }

    // Rebasing the direct Yahoo endpoint onto the loopback server makes a keyed search land there
    // and get recorded.
    YahooTransportOptions loopbackOptions() const
    {
        YahooTransportOptions options;
        options.endpointBase = server.url();
        return options;
    }

    // `proxy` is a path on the loopback server, or empty.
    CompositePlaceSearchService composite(const QString &provider, const QString &apiKey,
                                          const QString &proxy)
    {
        const QString proxyUrl = proxy.isEmpty() ? QString() : server.url(proxy).toString();
        return CompositePlaceSearchService(SearchConfig{provider, apiKey, proxyUrl}, network,
                                           loopbackOptions());
    }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
};

TEST_F(CompositeSearch, ChoosesTheProviderFromTheConfiguration)
{
    // The cases pin the rule together. The provider name matches yahoo in any letter case but is
    // not trimmed. Yahoo is then used when there is a key, even one of blanks, or a proxy, and the
    // proxy wins over the key. Every other setting uses the mock.
    const struct
    {
        const char *name;
        QString provider;
        QString apiKey;
        QString proxy;
        const char *expectedPath; // nullptr: the mock provider answers
    } cases[] = {
        {"yahoo with a key: direct", QStringLiteral("yahoo"), QStringLiteral("key"), QString(),
         "/search/local/V1/localSearch"},
        {"Yahoo with a proxy", QStringLiteral("Yahoo"), QString(), proxyPath, "/yahoo/localSearch"},
        {"YAHOO with key and proxy: the proxy", QStringLiteral("YAHOO"), QStringLiteral("key"), proxyPath,
         "/yahoo/localSearch"},
        {"a key of blanks still counts", QStringLiteral("yahoo"), QStringLiteral(" "), QString(),
         "/search/local/V1/localSearch"},
        {"yahoo without key and proxy falls back to the mock", QStringLiteral("yahoo"), QString(), QString(),
         nullptr},
        {"mock", QStringLiteral("mock"), QStringLiteral("key"), proxyPath, nullptr},
        {"no provider", QString(), QStringLiteral("key"), proxyPath, nullptr},
        {"the provider name is not trimmed", QStringLiteral(" yahoo"), QStringLiteral("key"), QString(),
         nullptr},
        {"another provider", QStringLiteral("google"), QStringLiteral("key"), proxyPath, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The server outlives the loop, so each case counts requests relative to the total before
        // it rather than from zero.
        const std::size_t before = server.requests().size();
        auto service = composite(c.provider, c.apiKey, c.proxy);
        // usesYahoo must agree with where the search actually went, checked below through the
        // recorded path.
        EXPECT_EQ(CompositePlaceSearchService::usesYahoo(service.config()), c.expectedPath != nullptr);
        const QList<Place> places =
            finish(service.search(std::nullopt, false, QStringLiteral("西新宿"), SearchPurpose::lunchPlace));
        const std::vector<RecordedRequest> requests = server.requests();
        // Both providers answer 西新宿 with results, so an empty list would hide which one answered.
        ASSERT_FALSE(places.isEmpty());
        if (c.expectedPath) {
            ASSERT_EQ(requests.size(), before + 1);
            EXPECT_EQ(requests.back().path, c.expectedPath);
            EXPECT_EQ(places[0].provider(), QStringLiteral("yahoo"));
        } else {
            // The mock makes no request and returns all four of its places, each of whose
            // addresses contains 西新宿.
            EXPECT_EQ(requests.size(), before);
            EXPECT_EQ(places.size(), 4);
            EXPECT_EQ(places[0].provider(), QStringLiteral("mock"));
        }
    }
}

TEST_F(CompositeSearch, ABlankQueryGivesNothingWithoutAskingAnyProvider)
{
    // Empty text, ASCII blanks, an ideographic space, and a mix of no-break space, ideographic
    // space and BOM; each must count as blank.
    const QString blanks[] = {QString(), QStringLiteral(" "), QStringLiteral(" \t\n"), QStringLiteral("　"),
                              QStringLiteral("\u00A0\u3000\uFEFF")};
    for (const bool yahoo : {true, false}) {
        for (const SearchPurpose purpose : {SearchPurpose::lunchPlace, SearchPurpose::baseLocation}) {
            for (const QString &query : blanks) {
                SCOPED_TRACE(query.toStdString());
                // With the yahoo provider, a key and no proxy, any search that reached the
                // transport would leave a request on the server.
                auto service = composite(yahoo ? QStringLiteral("yahoo") : QStringLiteral("mock"),
                                         QStringLiteral("key"), QString());
                EXPECT_TRUE(
                    finish(service.search(
                               BaseLocation({.id = "b", .name = "拠点", .lat = 35.68968, .lng = 139.69173}),
                               true, query, purpose))
                        .isEmpty());
            }
        }
    }
    // Checked once after all 2 × 2 × 5 = 20 searches: none of them reached the server.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CompositeSearch, TheProviderGetsTheTrimmedQuery)
{
    auto yahoo = composite(QStringLiteral("yahoo"), QStringLiteral("key"), QString());
    finish(yahoo.search(std::nullopt, false, QStringLiteral("\u3000 ラーメン\t"), SearchPurpose::lunchPlace));
    ASSERT_EQ(server.requests().size(), 1u);
    // The leading ideographic space, the space and the trailing tab are gone, and only ラーメン is
    // sent, percent-encoded as UTF-8. It follows the key and precedes the fixed parameters in this
    // order.
    EXPECT_EQ(server.requests()[0].rawQuery,
              "appid=key&query=%E3%83%A9%E3%83%BC%E3%83%A1%E3%83%B3&output=json&detail=full&results=20");

    // The mock finds "Skyline Soba" only when the blanks are gone.
    auto mock = composite(QStringLiteral("mock"), QString(), QString());
    EXPECT_EQ(idsOf(finish(mock.search(std::nullopt, false, QStringLiteral("  skyline soba\u3000"),
                                       SearchPurpose::lunchPlace))),
              QStringList({"mock-4"}));
}

TEST_F(CompositeSearch, AYahooFailureReachesTheCallerUnchanged)
{
    // Only the next request gets the 403 with the error body; later ones would get the default
    // reply.
    server.enqueue(CannedReply{.status = 403, .body = readFixture("error_forbidden.json")});
    auto service = composite(QStringLiteral("yahoo"), QStringLiteral("key"), QString());
    try {
        finish(service.search(std::nullopt, false, QStringLiteral("ラーメン"), SearchPurpose::lunchPlace));
        // Reached only when no exception left the search.
        ADD_FAILURE() << "the search succeeded";
    } catch (const YahooApiRequestFailure &failure) {
        EXPECT_EQ(failure.statusCode(), 403);
        // The failure keeps the HTTP status, and its message is built from it.
        EXPECT_EQ(failure.message(), QStringLiteral("Exception: Yahoo API request failed: 403"));
    }
}

TEST_F(CompositeSearch, TheServiceMayGoAwayWhileItsSearchRuns)
{
    // Held in a unique_ptr so it can be destroyed while its search task is still pending.
    auto service = std::make_unique<CompositePlaceSearchService>(
        SearchConfig{QStringLiteral("yahoo"), QStringLiteral("key"), QString()}, network, loopbackOptions());
    QCoro::Task<QList<Place>> task =
        service->search(std::nullopt, false, QStringLiteral("ラーメン"), SearchPurpose::lunchPlace);
    // The service is destroyed before the task is driven to its end. The task must still finish
    // with the three places the default reply yields.
    service.reset();
    EXPECT_EQ(finish(std::move(task)).size(), 3);
}

} // namespace
