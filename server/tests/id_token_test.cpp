// POST /auth/google: ID tokens signed by a test key published on a loopback key endpoint.
#include "secure_random.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace noonstride::server;
using namespace noonstride::server::test;

namespace {

// The client id is the second of two configured ids, so acceptance has to search the whole
// configured list.
constexpr const char *clientId = "desktop-client.apps.googleusercontent.com";
constexpr const char *issuer = "https://accounts.google.com";

class AuthGoogle : public ::testing::Test
{
protected:
    AuthGoogle()
    {
        // The key endpoint is serving the test key's public set before the server starts, and the
        // server is pointed at it through googleKeysUrl.
        keys.publish(testKey().publicJwks());
        ServerConfig config = testConfig();
        config.googleClientIds = {"other-client", clientId};
        config.googleKeysUrl = keys.url();
        ServerDependencies dependencies = quietDependencies();
        dependencies.clock = clock.function();
        // With a zero refetch interval, the unknown-key test can see a new fetch right after the
        // first one.
        dependencies.keyRefetchInterval = std::chrono::seconds(0);
        server = std::make_unique<RunningServer>(config, dependencies);
    }

    // The claims are built from the manual clock's current time. iat is ten seconds in the past
    // and exp an hour ahead, so each case shifts them relative to now.
    Json claims() const
    {
        const auto now =
            std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count();
        return Json{{"iss", issuer},
                    {"azp", clientId},
                    {"aud", clientId},
                    {"sub", "110169484474386276334"},
                    {"email", "hanako@example.com"},
                    {"email_verified", true},
                    {"name", "Hanako"},
                    {"iat", now - 10},
                    {"exp", now + 3600}};
    }

    httplib::Result post(const std::string &body, const std::string &type = "application/json")
    {
        return server->client().Post("/auth/google", body, type.c_str());
    }

    httplib::Result postToken(const std::string &token) { return post(Json{{"idToken", token}}.dump()); }

    ManualClock clock;
    KeyEndpoint keys;
    std::unique_ptr<RunningServer> server;
};

TEST_F(AuthGoogle, ValidTokenGivesTheUserAndASessionToken)
{
    const auto response = postToken(testKey().sign(claims()));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200) << response->body;
    const Json body = Json::parse(response->body);
    EXPECT_EQ(body["user"]["id"], "110169484474386276334");
    EXPECT_EQ(body["user"]["email"], "hanako@example.com");
    ASSERT_TRUE(body["sessionToken"].is_string());
    // At least 43 characters are required. A second sign-in with identical claims must get a
    // different session token.
    EXPECT_GE(body["sessionToken"].get<std::string>().size(), 43u);
    EXPECT_NE(Json::parse(postToken(testKey().sign(claims()))->body)["sessionToken"], body["sessionToken"]);
}

TEST_F(AuthGoogle, TokensAreCheckedOneByOne)
{
    struct Case
    {
        const char *name;
        std::function<std::string(Json)> token;
        int status;
    };
    const std::string pem = publicKeyPem(testKey());
    // signedWith builds a token maker that applies the change to its own copy of the claims and
    // then signs them with the given key.
    const auto signedWith = [](const SigningKey &key, auto change) {
        return [&key, change](Json c) {
            change(c);
            return key.sign(c);
        };
    };
    const auto unchanged = [](Json &) {};
    const Case cases[] = {
        {"valid", signedWith(testKey(), unchanged), 200},
        {"issuer without scheme", signedWith(testKey(), [](Json &c) { c["iss"] = "accounts.google.com"; }),
         200},
        {"several audiences, issued to ours",
         signedWith(testKey(),
                    [](Json &c) {
                        // The audience is a list that contains our client id, and azp still names
                        // our client, so the token is accepted.
                        c["aud"] = {"someone-else", clientId};
                    }),
         200},
        {"skew tolerated: expired 30 s ago",
         signedWith(testKey(), [&](Json &c) { c["exp"] = c["iat"].get<long long>() - 20; }), 200},
        {"no email: accepted, email null", signedWith(testKey(), [](Json &c) { c.erase("email"); }), 200},
        {"wrong signature (other key, same key id)", signedWith(otherTestKey(), unchanged), 401},
        {"wrong issuer", signedWith(testKey(), [](Json &c) { c["iss"] = "https://accounts.example.com"; }),
         401},
        {"issuer missing", signedWith(testKey(), [](Json &c) { c.erase("iss"); }), 401},
        {"wrong audience",
         signedWith(testKey(),
                    [](Json &c) {
                        c["aud"] = "web-client.example";
                        c["azp"] = "x";
                    }),
         401},
        {"several audiences, issued to another",
         signedWith(testKey(),
                    [](Json &c) {
                        c["aud"] = {"someone-else", clientId};
                        c["azp"] = "someone-else";
                    }),
         401},
        {"expired", signedWith(testKey(), [&](Json &c) { c["exp"] = c["iat"].get<long long>() - 300; }), 401},
        {"no expiry", signedWith(testKey(), [](Json &c) { c.erase("exp"); }), 401},
        {"issued in the future",
         signedWith(testKey(), [](Json &c) { c["iat"] = c["iat"].get<long long>() + 600; }), 401},
        {"not valid before a future time",
         signedWith(testKey(), [](Json &c) { c["nbf"] = c["iat"].get<long long>() + 600; }), 401},
        {"no subject", signedWith(testKey(), [](Json &c) { c.erase("sub"); }), 401},
        {"alg none",
         [&](Json c) {
             return unsignedToken({{"alg", "none"}, {"kid", testKey().keyId()}}, c);
         },
         401},
        {"HS256 with the public key as secret", [&](Json c) { return hmacToken(c, pem, testKey().keyId()); },
         401},
        {"HS256 with the public JWK as secret",
         [&](Json c) { return hmacToken(c, testKey().publicJwk().dump(), testKey().keyId()); }, 401},
        {"not a JWT", [](Json) { return std::string("not.a.token"); }, 401},
        {"claims tampered after signing",
         [&](Json c) {
             const std::string token = testKey().sign(c);
             c["sub"] = "someone-else";
             const auto first = token.find('.');
             const auto second = token.find('.', first + 1);
             // The header and signature are kept, and only the middle segment is replaced with the
             // altered claims. The old signature therefore no longer covers them.
             return token.substr(0, first + 1) + base64Url(c.dump()) + token.substr(second);
         },
         401},
        {"too long", [](Json) { return std::string(9000, 'a'); }, 401},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto response = postToken(c.token(claims()));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status) << response->body;
        // The body is parsed without exceptions, because every answer, refusals included, must be
        // a JSON object.
        const Json body = Json::parse(response->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << response->body;
        if (c.status == 401) {
            EXPECT_EQ(body["error"], "invalid_token");
        }
    }
}

TEST_F(AuthGoogle, UnknownKeyIdFetchesTheKeysAgainThenRefuses)
{
    ASSERT_EQ(postToken(testKey().sign(claims()))->status, 200);
    const int fetchesBefore = keys.fetches();
    const SigningKey rotated = SigningKey::generate();
    const auto response = postToken(rotated.sign(claims()));
    EXPECT_EQ(response->status, 401);
    // An unknown key id causes exactly one more fetch and then a 401.
    EXPECT_EQ(keys.fetches(), fetchesBefore + 1);

    // Once the issuer publishes the new key, its tokens pass.
    Json both = testKey().publicJwks();
    both["keys"].push_back(rotated.publicJwk());
    keys.publish(both);
    // Once the endpoint lists both keys, the next unknown-id lookup fetches again, finds the
    // rotated key and accepts the token.
    EXPECT_EQ(postToken(rotated.sign(claims()))->status, 200);
}

TEST_F(AuthGoogle, KeysAreKeptAsLongAsTheirCacheControlSays)
{
    // The endpoint now answers with max-age=600, and the server caches the keys for that long.
    keys.publish(testKey().publicJwks(), "public, max-age=600, must-revalidate");
    clock.advance(std::chrono::hours(2)); // past the first answer's lifetime
    ASSERT_EQ(postToken(testKey().sign(claims()))->status, 200);
    const int fetches = keys.fetches();
    clock.advance(std::chrono::seconds(500));
    ASSERT_EQ(postToken(testKey().sign(claims()))->status, 200);
    // 500 seconds is within the 600-second lifetime, so no fetch happens.
    EXPECT_EQ(keys.fetches(), fetches);
    clock.advance(std::chrono::seconds(200));
    ASSERT_EQ(postToken(testKey().sign(claims()))->status, 200);
    // After 700 seconds in total the cached keys are stale, and exactly one new fetch happens.
    EXPECT_EQ(keys.fetches(), fetches + 1);
}

TEST_F(AuthGoogle, KeyEndpointDownGives503)
{
    keys.failWith(500);
    const auto response = postToken(testKey().sign(claims()));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 503);
    // A failing key endpoint gives 503 with keys_unavailable, never a 401 about the token.
    EXPECT_EQ(Json::parse(response->body)["error"], "keys_unavailable");
}

TEST_F(AuthGoogle, MalformedAndOversizedBodies)
{
    struct Case
    {
        const char *name;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"not JSON", "idToken=abc", 400},
        {"empty", "", 400},
        {"a list", "[\"token\"]", 400},
        {"no idToken", "{\"token\":\"abc\"}", 400},
        {"idToken not a text", "{\"idToken\":42}", 400},
        {"idToken empty", "{\"idToken\":\"\"}", 400},
        {"over the size limit", "{\"idToken\":\"" + std::string(ServerApp::maxBodyBytes, 'a') + "\"}", 413},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto response = post(c.body);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        EXPECT_TRUE(Json::parse(response->body, nullptr, false).is_object()) << response->body;
    }
}

TEST(CacheLifetime, ReadsMaxAge)
{
    struct Case
    {
        const char *header;
        long long seconds;
    };
    // max-age is matched case-insensitively and may be quoted. no-store or no-cache gives 0. A
    // missing, non-numeric or negative value falls back to the given default of 300. Values above
    // seven days are capped at seven days.
    const Case cases[] = {
        {"public, max-age=19809, must-revalidate, no-transform", 19809},
        {"max-age=0", 0},
        {"MAX-AGE=60", 60},
        {"max-age=\"120\"", 120},
        {"no-store", 0},
        {"max-age=600, no-cache", 0},
        {"", 300},
        {"max-age=abc", 300},
        {"max-age=-5", 300},
        {"max-age=999999999", 7 * 24 * 3600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(cacheLifetime(c.header, std::chrono::seconds(300)).count(), c.seconds);
    }
}

} // namespace
