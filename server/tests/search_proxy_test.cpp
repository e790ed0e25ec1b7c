// GET /yahoo/localSearch in proxy mode, against a stand-in for Yahoo on 127.0.0.1.
#include "test_support.h"

#include <gtest/gtest.h>

using namespace noonstride::server;
using namespace noonstride::server::test;

namespace {

constexpr const char *appId = "server-app-id-0123";

// Records every request's raw query; answers with a set status and body, or holds the answer back
// until released.
class FakeYahoo : public LoopbackServer
{
public:
    // Registers the only search route before `start()`, because `start()` begins serving and
    // answers the readiness probe.
    FakeYahoo()
    {
        http().Get("/search/local/V1/localSearch",
                   [this](const httplib::Request &request, httplib::Response &response) {
                       std::unique_lock lock(m_mutex);
                       // Keeps only the text after '?'. If the target has no '?', `find` returns
                       // npos, npos + 1 wraps to 0, and the whole target is recorded.
                       m_queries.push_back(request.target.substr(request.target.find('?') + 1));
                       // The wait releases `m_mutex` while blocked, so `release()`, `answer()` and
                       // `queries()` can still run from the test thread.
                       if (m_hold)
                           m_released.wait(lock, [this] { return !m_hold; });
                       response.status = m_status;
                       response.set_content(m_body, m_contentType);
                   });
        start();
    }
    // Runs before LoopbackServer's destructor stops and joins the server, so a handler parked by
    // `hold()` cannot keep that join waiting.
    ~FakeYahoo() override { release(); }

    void answer(int status, std::string body, std::string contentType = "application/json; charset=UTF-8")
    {
        const std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
        m_contentType = std::move(contentType);
    }
    void hold()
    {
        const std::lock_guard lock(m_mutex);
        m_hold = true;
    }
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_hold = false;
        }
        // Notifies after the lock is dropped, so the woken handler can take the mutex at once.
        m_released.notify_all();
    }
    std::vector<std::string> queries()
    {
        const std::lock_guard lock(m_mutex);
        // Returns a copy taken under the lock, because the handler thread may append at any time.
        return m_queries;
    }
    Url endpoint() const { return *Url::parse(baseUrl() + "/search/local/V1/localSearch"); }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::vector<std::string> m_queries;
    int m_status = 200;
    // The body sent until `answer()` changes it: an empty result with status 200.
    std::string m_body = R"({"ResultInfo":{"Count":0,"Total":0,"Start":1,"Status":200}})";
    std::string m_contentType = "application/json; charset=UTF-8";
    bool m_hold = false;
};

// Points the server at this FakeYahoo with a fixed app id. The 300 ms upstream time-out keeps the
// 504 test short.
ServerConfig proxyConfig(const FakeYahoo &yahoo)
{
    ServerConfig config = testConfig();
    config.yahooAppId = appId;
    config.yahooEndpoint = yahoo.endpoint();
    config.upstreamTimeout = std::chrono::milliseconds(300);
    return config;
}

// Each case checks the query the FakeYahoo received. The server's app id always comes first. After
// it come only the program's parameters, in the order query, output, detail, results, sort, lat,
// lon, dist. For a repeated name only the first value is kept, and values are percent-encoded
// again.
TEST(SearchProxy, AddsTheServersAppIdAndForwardsOnlyTheProgramsParameters)
{
    struct Case
    {
        const char *name;
        std::string query;
        std::string forwarded;
    };
    const Case cases[] = {
        {"the program's lunch search",
         "query=%E3%83%A9%E3%83%B3%E3%83%81&output=json&detail=full&results=20&sort=geo&lat=35.6914&lon=139."
         "6941&dist=3.75",
         "appid=server-app-id-0123&query=%E3%83%A9%E3%83%B3%E3%83%81&output=json&detail=full&results=20&sort="
         "geo"
         "&lat=35.6914&lon=139.6941&dist=3.75"},
        {"the caller's appid is dropped", "appid=stolen&query=x&appid=again",
         "appid=server-app-id-0123&query=x"},
        {"unknown parameters are dropped", "query=x&callback=evil&gc=0101&start=5&output=json",
         "appid=server-app-id-0123&query=x&output=json"},
        {"program's order whatever the caller's", "dist=1&lat=1.5&query=a%20b&lon=2",
         "appid=server-app-id-0123&query=a%20b&lat=1.5&lon=2&dist=1"},
        {"a repeated parameter is sent once", "query=first&query=second",
         "appid=server-app-id-0123&query=first"},
        {"special characters re-encoded", "query=%26appid%3Dx%23",
         "appid=server-app-id-0123&query=%26appid%3Dx%23"},
    };
    FakeYahoo yahoo;
    RunningServer server(proxyConfig(yahoo), quietDependencies());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // FakeYahoo still sends its default 200 reply, so only the forwarded query differs between
        // cases.
        const auto response = server.client().Get("/yahoo/localSearch?" + c.query);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200);
        // Checked first, because `back()` on an empty vector is undefined.
        ASSERT_FALSE(yahoo.queries().empty());
        EXPECT_EQ(yahoo.queries().back(), c.forwarded);
    }
}

// The status, body and Content-Type must pass through unchanged, including 4xx and 5xx replies.
TEST(SearchProxy, StatusBodyAndContentTypeComeBackUnchanged)
{
    struct Case
    {
        int status;
        std::string body;
        std::string contentType;
    };
    const Case cases[] = {
        {200, R"({"ResultInfo":{"Count":1},"Feature":[{"Id":"1","Name":"麺屋"}]})",
         "application/json; charset=UTF-8"},
        {403, R"({"Error":{"Message":"Your Request was Forbidden"}})", "application/json"},
        {503, R"({"Error":{"Message":"Service Unavailable"}})", "application/json; charset=UTF-8"},
        {200, std::string("{\"Name\":\"\x83\x89\x81\x5B\"}"), "application/json; charset=Shift_JIS"},
    };
    FakeYahoo yahoo;
    RunningServer server(proxyConfig(yahoo), quietDependencies());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        yahoo.answer(c.status, c.body, c.contentType);
        const auto response = server.client().Get("/yahoo/localSearch?query=x");
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->body, c.body);
        EXPECT_EQ(response->get_header_value("Content-Type"), c.contentType);
    }
}

// The held handler outlasts the 300 ms upstream time-out. It is released only after the server has
// answered, so the test does not wait on it.
TEST(SearchProxy, SlowUpstreamGives504)
{
    FakeYahoo yahoo;
    RunningServer server(proxyConfig(yahoo), quietDependencies());
    yahoo.hold();
    const auto response = server.client().Get("/yahoo/localSearch?query=x");
    yahoo.release();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 504);
    // The 504 still has a JSON body with a string message at Error.Message.
    EXPECT_TRUE(Json::parse(response->body)["Error"]["Message"].is_string());
}

TEST(SearchProxy, OversizedUpstreamReplyGives502)
{
    FakeYahoo yahoo;
    RunningServer server(proxyConfig(yahoo), quietDependencies());
    // A reply over 3 MiB is expected to be refused with 502, not passed on.
    yahoo.answer(200, "{\"Feature\":[\"" + std::string(3 * 1024 * 1024, 'x') + "\"]}");
    const auto response = server.client().Get("/yahoo/localSearch?query=x");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 502);
    EXPECT_TRUE(Json::parse(response->body)["Error"]["Message"].is_string());
}

TEST(SearchProxy, UnreachableUpstreamGives502)
{
    ServerConfig config = testConfig();
    config.yahooAppId = appId;
    {
        // Leaving this scope runs FakeYahoo's destructor, so the endpoint names a port that
        // nothing listens on.
        FakeYahoo gone; // its port is free again once it has ended
        config.yahooEndpoint = gone.endpoint();
    }
    RunningServer server(config, quietDependencies());
    const auto response = server.client().Get("/yahoo/localSearch?query=x");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 502);
}

// With an empty app id the server answers 503 itself and never calls upstream.
TEST(SearchProxy, WithoutAnAppIdSearchesAnswer503)
{
    FakeYahoo yahoo;
    ServerConfig config = proxyConfig(yahoo);
    config.yahooAppId.clear();
    RunningServer server(config, quietDependencies());
    const auto response = server.client().Get("/yahoo/localSearch?query=x");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 503);
    EXPECT_TRUE(yahoo.queries().empty());
}

TEST(SearchProxy, OverlongParameterIsRefused)
{
    FakeYahoo yahoo;
    RunningServer server(proxyConfig(yahoo), quietDependencies());
    // A 1025-character query and a 65-character lat are both refused with 400.
    EXPECT_EQ(server.client().Get("/yahoo/localSearch?query=" + std::string(1025, 'a'))->status, 400);
    EXPECT_EQ(server.client().Get("/yahoo/localSearch?lat=" + std::string(65, '1'))->status, 400);
    EXPECT_TRUE(yahoo.queries().empty());
}

TEST(SearchProxy, EachClientIsLimitedThen429)
{
    FakeYahoo yahoo;
    ServerConfig config = proxyConfig(yahoo);
    config.requestsPerMinute = 3;
    // Lets the X-Forwarded-For header choose the client, so one test connection can act as several
    // clients.
    config.trustForwardedFor = true;
    ServerDependencies dependencies = quietDependencies();
    // Time stands still: no allowance comes back during the test.
    const auto start = std::chrono::steady_clock::now();
    // Every call returns the same instant, so no allowance comes back during the test.
    dependencies.steadyClock = [start] { return start; };
    RunningServer server(config, dependencies);
    const auto search = [&](const char *client) {
        return server.client().Get("/yahoo/localSearch?query=x", {{"X-Forwarded-For", client}})->status;
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(search("203.0.113.7"), 200) << i;
    EXPECT_EQ(search("203.0.113.7"), 429);
    // Another client has its own allowance, and a proxy's earlier hops are not trusted.
    EXPECT_EQ(search("198.51.100.2"), 200);
    EXPECT_EQ(search("203.0.113.7, 198.51.100.2"), 200);
    EXPECT_EQ(yahoo.queries().size(), 5u);

    const auto refused =
        server.client().Get("/yahoo/localSearch?query=x", {{"X-Forwarded-For", "203.0.113.7"}});
    EXPECT_EQ(refused->status, 429);
    // The 429 carries a Retry-After header and a JSON error body.
    EXPECT_FALSE(refused->get_header_value("Retry-After").empty());
    EXPECT_TRUE(Json::parse(refused->body)["Error"]["Message"].is_string());
}

// `filterSearchParameters` drops appid and keeps the rest in the program's order (query, sort,
// dist), whatever order they came in.
TEST(SearchParameters, FilterKeepsTheProgramsOrder)
{
    const QueryParameters parameters{{"dist", "3.75"}, {"query", "カレー"}, {"appid", "x"}, {"sort", "geo"}};
    // Returns an empty result when refused, which is why the ASSERT_TRUE comes before
    // dereferencing.
    const auto forwarded = filterSearchParameters(parameters);
    ASSERT_TRUE(forwarded);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"query", "カレー"}, {"sort", "geo"}, {"dist", "3.75"}};
    EXPECT_EQ(*forwarded, expected);
}

} // namespace
