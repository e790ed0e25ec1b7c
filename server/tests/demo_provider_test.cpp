// The demo's OpenID provider, in the server, over HTTP: a stand-in for the program's loopback listener
// receives the redirect; the browser's part is played by DemoBrowser.
#include "demo_browser.h"
#include "demo_provider.h"
#include "secure_random.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace noonstride::server;
using namespace noonstride::server::test;
using noonstride::server::testing::DemoBrowser;
using noonstride::server::testing::DemoSignInChoice;

namespace {

const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk-loopback-test";

// Joins the pairs as name=value with "&" between them and percent-encodes both sides. It keeps the
// given order and any repeated names, which the "a parameter twice" case relies on. For example,
// {{"a","1"},{"b","2"}} gives "a=1&b=2", and an empty list gives an empty body.
std::string formEncode(const std::vector<std::pair<std::string, std::string>> &fields)
{
    std::string body;
    for (const auto &[name, value] : fields)
        body += (body.empty() ? "" : "&") + percentEncode(name) + "=" + percentEncode(value);
    return body;
}

// Returns an empty map when the location has no '?'. Otherwise it parses everything after the
// first '?' with httplib's query parser. Because std::map::emplace does not overwrite, only the
// first value of a repeated name is kept.
std::map<std::string, std::string> queryOf(const std::string &location)
{
    std::map<std::string, std::string> result;
    const auto question = location.find('?');
    if (question == std::string::npos)
        return result;
    httplib::Params params;
    httplib::detail::parse_query_text(location.substr(question + 1), params);
    for (const auto &[name, value] : params)
        result.emplace(name, value);
    return result;
}

// The redirect target as the provider sent it (from its link: the client library decodes header values).
std::string redirectTarget(const httplib::Response &response)
{
    // The redirect page carries the target in an anchor with id "redirect". An empty string comes
    // back when that anchor is missing, which queryOf then reads as a map with no parameters.
    const std::string marker = "<a id=\"redirect\" href=\"";
    const auto start = response.body.find(marker);
    if (start == std::string::npos)
        return {};
    std::string target = response.body.substr(start + marker.size());
    // The href ends at the next double quote, so the attribute value itself must not contain a raw
    // quote.
    target = target.substr(0, target.find('"'));
    // Only "&amp;" is turned back into "&". Each search restarts one past the replaced position,
    // so an "&" that was just written is not scanned again.
    for (auto at = target.find("&amp;"); at != std::string::npos; at = target.find("&amp;", at + 1))
        target.replace(at, 5, "&");
    return target;
}

// Each test gets its own demo-mode server, a manual clock and a temporary data directory. Every
// request goes through this one fixture server.
class DemoProviderFlow : public ::testing::Test
{
public:
    DemoProviderFlow() { start(); }

    void start()
    {
        // The old server is destroyed before the new one is built, so only one of them uses the
        // data directory at a time. The restart test depends on calling start() a second time over
        // the same directory.
        server.reset();
        ServerConfig config = testConfig();
        config.demo = true;
        config.dataDir = dataDir.path();
        ServerDependencies dependencies = quietDependencies();
        dependencies.clock = clock.function();
        server = std::make_unique<RunningServer>(config, dependencies);
    }

    // Nothing is served at this address. authorize stops at the redirect and reads its query, and
    // the token requests only compare this value with the one sent earlier.
    std::string redirectUri() const { return "http://127.0.0.1:" + std::to_string(listenerPort) + "/"; }

    // Each override replaces a default of the same name. An override with an empty value still
    // sends that parameter, empty, which is how "no PKCE" is expressed. Because fields is a
    // std::map, the parameters come out sorted by name. The state value holds characters that need
    // both URL and HTML escaping, so the tests can check that it round-trips unchanged and is
    // escaped on the page.
    std::string authorizationUrl(std::vector<std::pair<std::string, std::string>> overrides = {}) const
    {
        std::map<std::string, std::string> fields{
            {"client_id", DemoProvider::clientId},
            {"redirect_uri", redirectUri()},
            {"response_type", "code"},
            {"scope", "openid email profile"},
            {"code_challenge", pkceChallenge(verifier)},
            {"code_challenge_method", "S256"},
            {"state", "state-<&\"'>-1"},
        };
        for (auto &[name, value] : overrides)
            fields[name] = value;
        std::vector<std::pair<std::string, std::string>> list(fields.begin(), fields.end());
        // The result is an absolute URL. Callers that use server->client() cut the baseUrl prefix
        // off to get the path and query.
        return server->baseUrl() + DemoProvider::authorizationPath + "?" + formEncode(list);
    }

    // Signs in through the page, stopping at the redirect; the code it carries.
    std::string authorize(const DemoSignInChoice &choice = {})
    {
        // followRedirect is forced off whatever the caller passed, so the visit ends at the
        // provider's redirect and its Location can be read.
        DemoSignInChoice stopAtRedirect = choice;
        stopAtRedirect.followRedirect = false;
        const auto visit = DemoBrowser::visit(authorizationUrl(), stopAtRedirect);
        EXPECT_EQ(visit.failure, "");
        EXPECT_TRUE(visit.location.starts_with(redirectUri() + "?")) << visit.location;
        const auto answer = queryOf(visit.location);
        // The state must come back byte for byte, including the characters that need escaping.
        EXPECT_EQ(answer.count("state") ? answer.at("state") : "", "state-<&\"'>-1");
        // When no code is present the result is empty, and a later exchange with it is refused as
        // an unknown code.
        return answer.count("code") ? answer.at("code") : "";
    }

    httplib::Result postForm(const char *path, const std::vector<std::pair<std::string, std::string>> &fields)
    {
        return server->client().Post(path, formEncode(fields), "application/x-www-form-urlencoded");
    }

    // An empty redirect means the fixture's own redirectUri. A non-empty one lets a case present a
    // URI different from the one the code was issued for.
    httplib::Result exchange(const std::string &code, const std::string &codeVerifier = verifier,
                             std::string redirect = {})
    {
        return postForm(DemoProvider::tokenPath,
                        {{"grant_type", "authorization_code"},
                         {"code", code},
                         {"redirect_uri", redirect.empty() ? redirectUri() : redirect},
                         {"code_verifier", codeVerifier},
                         {"client_id", DemoProvider::clientId}});
    }

    httplib::Result refresh(const std::string &refreshToken)
    {
        return postForm(DemoProvider::tokenPath, {{"grant_type", "refresh_token"},
                                                  {"refresh_token", refreshToken},
                                                  {"client_id", DemoProvider::clientId}});
    }

    // This is authorize followed by exchange with the default verifier and redirect. It expects
    // status 200 and returns the parsed token response.
    Json signInFully(const DemoSignInChoice &choice = {})
    {
        const auto response = exchange(authorize(choice));
        EXPECT_EQ(response->status, 200) << response->body;
        return Json::parse(response->body);
    }

    // The "wrong redirect URI" case uses the next port, 49153, so the two URIs differ only in the
    // port.
    int listenerPort = 49152;
    ManualClock clock;
    TempDir dataDir;
    std::unique_ptr<RunningServer> server;
};

TEST_F(DemoProviderFlow, DescribesItselfAsAnOpenIdProvider)
{
    const auto response = server->client().Get("/.well-known/openid-configuration");
    ASSERT_TRUE(response);
    ASSERT_EQ(response->status, 200);
    const Json document = Json::parse(response->body);
    const std::string issuer = server->baseUrl();
    EXPECT_EQ(document["issuer"], issuer);
    EXPECT_EQ(document["authorization_endpoint"], issuer + "/demo/authorize");
    EXPECT_EQ(document["token_endpoint"], issuer + "/demo/token");
    EXPECT_EQ(document["revocation_endpoint"], issuer + "/demo/revoke");
    EXPECT_EQ(document["jwks_uri"], issuer + "/demo/certs");
    EXPECT_EQ(document["id_token_signing_alg_values_supported"], Json::array({"RS256"}));
    EXPECT_EQ(document["code_challenge_methods_supported"], Json::array({"S256"}));

    // Exactly one RSA key is published. Its JSON must not have a "d" member.
    const Json keys = Json::parse(server->client().Get("/demo/certs")->body);
    ASSERT_EQ(keys["keys"].size(), 1u);
    EXPECT_EQ(keys["keys"][0]["kty"], "RSA");
    EXPECT_FALSE(keys["keys"][0].contains("d")) << "the private exponent must never be published";
}

TEST_F(DemoProviderFlow, SignInGivesAnIdTokenThatTheBackendAccepts)
{
    // A name with non-ASCII characters and a space checks that the chosen name reaches the ID
    // token's claims unchanged.
    const Json tokens = signInFully({.name = "山田 太郎", .email = "taro.yamada@example.com"});
    EXPECT_EQ(tokens["token_type"], "Bearer");
    EXPECT_TRUE(tokens["refresh_token"].is_string())
        << "a refresh token without offline_access, as Google gives";
    const auto jwt = SignedJwt::parse(tokens["id_token"].get<std::string>());
    ASSERT_TRUE(jwt);
    EXPECT_EQ(jwt->algorithm(), "RS256");
    EXPECT_EQ(jwt->claims()["iss"], server->baseUrl());
    EXPECT_EQ(jwt->claims()["aud"], DemoProvider::clientId);
    EXPECT_EQ(jwt->claims()["email"], "taro.yamada@example.com");
    EXPECT_EQ(jwt->claims()["name"], "山田 太郎");

    // The demo's ID token is posted to the same /auth/google endpoint as real ones. The user id
    // that comes back must equal demoSubject of the chosen e-mail.
    const auto backend = server->client().Post("/auth/google", Json{{"idToken", tokens["id_token"]}}.dump(),
                                               "application/json");
    ASSERT_EQ(backend->status, 200) << backend->body;
    const Json user = Json::parse(backend->body)["user"];
    EXPECT_EQ(user["email"], "taro.yamada@example.com");
    EXPECT_EQ(user["id"], demoSubject("taro.yamada@example.com"));
}

TEST_F(DemoProviderFlow, CodeExchangeChecks)
{
    struct Case
    {
        const char *name;
        // Each callback receives the fixture and a code issued just before it, and returns the
        // token endpoint's reply.
        std::function<httplib::Result(DemoProviderFlow &, const std::string &code)> exchange;
        int status;
        const char *error;
    };
    const Case cases[] = {
        {"wrong PKCE verifier",
         [](DemoProviderFlow &t, const std::string &code) { return t.exchange(code, verifier + "x"); }, 400,
         "invalid_grant"},
        {"verifier too short",
         [](DemoProviderFlow &t, const std::string &code) { return t.exchange(code, "short"); }, 400,
         "invalid_grant"},
        {"the challenge sent as verifier",
         [](DemoProviderFlow &t, const std::string &code) {
             // The stored challenge itself must not pass as a verifier.
             return t.exchange(code, pkceChallenge(verifier));
         },
         400, "invalid_grant"},
        {"wrong redirect URI",
         [](DemoProviderFlow &t, const std::string &code) {
             return t.exchange(code, verifier, "http://127.0.0.1:49153/");
         },
         400, "invalid_grant"},
        {"unknown code", [](DemoProviderFlow &t, const std::string &) { return t.exchange("made-up"); }, 400,
         "invalid_grant"},
        {"expired code",
         [](DemoProviderFlow &t, const std::string &code) {
             // The advance persists for the later cases, but each of them asks for a new code
             // after it, so only this case's code is six minutes old.
             t.clock.advance(std::chrono::minutes(6));
             return t.exchange(code);
         },
         400, "invalid_grant"},
        {"another client",
         [](DemoProviderFlow &t, const std::string &code) {
             // The token endpoint answers a wrong client_id with 401 and invalid_client, not 400.
             return t.postForm(DemoProvider::tokenPath, {{"grant_type", "authorization_code"},
                                                         {"code", code},
                                                         {"redirect_uri", t.redirectUri()},
                                                         {"code_verifier", verifier},
                                                         {"client_id", "someone-else"}});
         },
         401, "invalid_client"},
        {"no client",
         [](DemoProviderFlow &t, const std::string &code) {
             return t.postForm(DemoProvider::tokenPath, {{"grant_type", "authorization_code"},
                                                         {"code", code},
                                                         {"redirect_uri", t.redirectUri()},
                                                         {"code_verifier", verifier}});
         },
         401, "invalid_client"},
        {"unknown grant type",
         [](DemoProviderFlow &t, const std::string &code) {
             return t.postForm(
                 DemoProvider::tokenPath,
                 {{"grant_type", "password"}, {"code", code}, {"client_id", DemoProvider::clientId}});
         },
         400, "unsupported_grant_type"},
        {"a parameter twice",
         [](DemoProviderFlow &t, const std::string &code) {
             // The code is sent twice with the same value, yet the request is still refused as
             // invalid_request.
             return t.postForm(DemoProvider::tokenPath, {{"grant_type", "authorization_code"},
                                                         {"code", code},
                                                         {"code", code},
                                                         {"redirect_uri", t.redirectUri()},
                                                         {"code_verifier", verifier},
                                                         {"client_id", DemoProvider::clientId}});
         },
         400, "invalid_request"},
    };
    // Each case asks for a new code, so a case that spends or spoils a code cannot affect the next
    // one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string code = authorize();
        const auto response = c.exchange(*this, code);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status) << response->body;
        EXPECT_EQ(Json::parse(response->body)["error"], c.error);
        // Every refusal must be a JSON object with an "error" member and must carry
        // "Cache-Control: no-store".
        EXPECT_EQ(response->get_header_value("Cache-Control"), "no-store");
    }
}

TEST_F(DemoProviderFlow, ReusedCodeIsRefusedAndWhatItGaveIsRevoked)
{
    const std::string code = authorize();
    const auto first = exchange(code);
    ASSERT_EQ(first->status, 200);
    const std::string refreshToken = Json::parse(first->body)["refresh_token"];
    // The refresh token works before the reuse, so the later refusal shows that reusing the code
    // revoked it.
    ASSERT_EQ(refresh(refreshToken)->status, 200);

    const auto again = exchange(code);
    EXPECT_EQ(again->status, 400);
    EXPECT_EQ(Json::parse(again->body)["error"], "invalid_grant");
    EXPECT_EQ(refresh(refreshToken)->status, 400);
}

TEST_F(DemoProviderFlow, RefreshGivesNewTokensForTheSameUser)
{
    const Json tokens = signInFully({.name = "Hanako", .email = "hanako@example.com"});
    clock.advance(std::chrono::hours(2)); // the first ID token has expired by now
    const auto response = refresh(tokens["refresh_token"]);
    ASSERT_EQ(response->status, 200) << response->body;
    const Json refreshed = Json::parse(response->body);
    // A refresh answer has no refresh_token member; the client keeps using the one it has.
    EXPECT_FALSE(refreshed.contains("refresh_token")) << "the refresh token stays the same";
    const auto jwt = SignedJwt::parse(refreshed["id_token"].get<std::string>());
    ASSERT_TRUE(jwt);
    EXPECT_EQ(jwt->claims()["email"], "hanako@example.com");
    EXPECT_EQ(server->client()
                  .Post("/auth/google", Json{{"idToken", refreshed["id_token"]}}.dump(), "application/json")
                  ->status,
              200);
    // The original ID token was issued two hours before the clock's current time, and the backend
    // now refuses it with 401.
    EXPECT_EQ(server->client()
                  .Post("/auth/google", Json{{"idToken", tokens["id_token"]}}.dump(), "application/json")
                  ->status,
              401);
}

TEST_F(DemoProviderFlow, RevocationNeedsTheClientAndThenEndsTheRefreshToken)
{
    const Json tokens = signInFully();
    const std::string refreshToken = tokens["refresh_token"];

    // Without client_id the revocation endpoint answers 400 with invalid_client, where the token
    // endpoint uses 401.
    const auto anonymous = postForm(DemoProvider::revocationPath, {{"token", refreshToken}});
    EXPECT_EQ(anonymous->status, 400);
    EXPECT_EQ(Json::parse(anonymous->body)["error"], "invalid_client");
    EXPECT_EQ(refresh(refreshToken)->status, 200) << "a refused revocation leaves the token valid";

    const auto revoked = postForm(DemoProvider::revocationPath,
                                  {{"token", refreshToken}, {"client_id", DemoProvider::clientId}});
    EXPECT_EQ(revoked->status, 200);
    const auto refused = refresh(refreshToken);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(Json::parse(refused->body)["error"], "invalid_grant");

    // Unknown and already revoked tokens are answered alike.
    EXPECT_EQ(
        postForm(DemoProvider::revocationPath, {{"token", "unknown"}, {"client_id", DemoProvider::clientId}})
            ->status,
        200);
}

// After start() over the same data directory, the key id is unchanged and the earlier refresh
// token still works. This shows that both the key and the refresh token are read back from the
// directory.
TEST_F(DemoProviderFlow, SignInsAndTheKeyOutliveARestart)
{
    const Json tokens = signInFully();
    const std::string keyId = server->app().demoProvider()->signingKey().keyId();
    start();
    EXPECT_EQ(server->app().demoProvider()->signingKey().keyId(), keyId);
    EXPECT_EQ(refresh(tokens["refresh_token"])->status, 200);
    const auto keyFile = dataDir.path() / "demo-signing-key.json";
    // Masking with perms::all drops the non-permission bits. Only owner read and write may remain,
    // which is mode 0600.
    EXPECT_EQ(std::filesystem::status(keyFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// When the client or the redirect URI is not acceptable, the answer is a 400 page with no
// Location, so nothing is sent to an unverified address. Every other bad request redirects with an
// error and the original state.
TEST_F(DemoProviderFlow, AuthorizationRequestChecks)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<std::string, std::string>> overrides;
        int status;           // of the page
        const char *redirect; // "error" sent back to the client, when it redirects
    };
    const Case cases[] = {
        {"valid", {}, 200, nullptr},
        {"unknown client: never redirected", {{"client_id", "someone-else"}}, 400, nullptr},
        {"redirect to another host: never redirected",
         {{"redirect_uri", "http://evil.example:8080/"}},
         400,
         nullptr},
        {"redirect over https to loopback", {{"redirect_uri", "https://127.0.0.1:8080/"}}, 400, nullptr},
        {"redirect to localhost", {{"redirect_uri", "http://localhost:8080/"}}, 400, nullptr},
        {"redirect with another path", {{"redirect_uri", "http://127.0.0.1:8080/callback"}}, 400, nullptr},
        {"redirect without port", {{"redirect_uri", "http://127.0.0.1/"}}, 400, nullptr},
        {"implicit flow", {{"response_type", "token"}}, 302, "unsupported_response_type"},
        {"no openid scope", {{"scope", "email profile"}}, 302, "invalid_scope"},
        {"plain PKCE", {{"code_challenge_method", "plain"}}, 302, "invalid_request"},
        {"no PKCE", {{"code_challenge", ""}}, 302, "invalid_request"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = authorizationUrl(c.overrides);
        // The client is already bound to the server's base URL, so only the path and query are
        // passed.
        const auto response = server->client().Get(url.substr(server->baseUrl().size()));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        // A null redirect marks the cases that must answer without a Location header, the valid
        // page included.
        if (c.redirect) {
            EXPECT_FALSE(response->get_header_value("Location").empty());
            const auto answer = queryOf(redirectTarget(*response));
            EXPECT_EQ(answer.at("error"), c.redirect);
            EXPECT_EQ(answer.at("state"), "state-<&\"'>-1");
        } else {
            EXPECT_FALSE(response->has_header("Location"));
        }
    }
}

TEST_F(DemoProviderFlow, PageShowsTheChoiceAndEscapesTheRequest)
{
    const auto page = server->client().Get(authorizationUrl().substr(server->baseUrl().size()));
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Sign in to the local demo as"), std::string::npos);
    EXPECT_NE(page->body.find("value=\"continue\">Continue<"), std::string::npos);
    EXPECT_NE(page->body.find("value=\"cancel\" formnovalidate>Cancel<"), std::string::npos);
    // The state must appear only in its HTML-escaped form; the next check makes sure the raw form
    // appears nowhere in the page.
    EXPECT_NE(page->body.find("state-&lt;&amp;&quot;&#39;&gt;-1"), std::string::npos);
    EXPECT_EQ(page->body.find("state-<&"), std::string::npos);
    EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");
}

TEST_F(DemoProviderFlow, CancelSendsAccessDenied)
{
    // The cancel choice is posted without following the redirect, so decisionStatus and location
    // describe the provider's own answer.
    const auto visit = DemoBrowser::visit(authorizationUrl(), {.cancel = true, .followRedirect = false});
    EXPECT_EQ(visit.decisionStatus, 302);
    const auto answer = queryOf(visit.location);
    EXPECT_EQ(answer.at("error"), "access_denied");
    EXPECT_FALSE(answer.contains("code"));
}

TEST_F(DemoProviderFlow, UnacceptableNameOrEmailShowsThePageAgain)
{
    struct Case
    {
        const char *name;
        DemoSignInChoice choice;
    };
    // The cases cover a name of spaces only, a control character, a 101-character name, an e-mail
    // without "@", a domain without a dot, and markup inside the e-mail.
    const Case cases[] = {
        {"empty name", {.name = "  ", .email = "a@example.com"}},
        {"control character in name", {.name = "a\x01", .email = "a@example.com"}},
        {"name too long", {.name = std::string(101, 'a'), .email = "a@example.com"}},
        {"no @", {.name = "a", .email = "example.com"}},
        {"no domain dot", {.name = "a", .email = "a@localhost"}},
        {"markup in e-mail", {.name = "a", .email = "<a>@example.com"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DemoSignInChoice choice = c.choice;
        choice.followRedirect = false;
        const auto visit = DemoBrowser::visit(authorizationUrl(), choice);
        // A refused choice shows the page again with 400 and no redirect, so no code is issued.
        EXPECT_EQ(visit.decisionStatus, 400);
        EXPECT_TRUE(visit.location.empty());
    }
}

TEST(DemoRules, RedirectUrisAndSubjects)
{
    EXPECT_TRUE(isDemoRedirectUri("http://127.0.0.1:1/"));
    EXPECT_TRUE(isDemoRedirectUri("http://127.0.0.1:65535/"));
    EXPECT_TRUE(isDemoRedirectUri("http://[::1]:8080/"));
    EXPECT_FALSE(isDemoRedirectUri("http://127.0.0.1:8080/?x=1"));
    EXPECT_FALSE(isDemoRedirectUri("http://127.0.0.2:8080/"));
    EXPECT_FALSE(isDemoRedirectUri("http://127.0.0.1:08080/"));
    // Subjects ignore the case of the e-mail, differ between e-mails, and do not contain the
    // e-mail's local part.
    EXPECT_EQ(demoSubject("Taro@Example.com"), demoSubject("taro@example.com"));
    EXPECT_NE(demoSubject("taro@example.com"), demoSubject("hanako@example.com"));
    EXPECT_EQ(demoSubject("taro@example.com").find("taro"), std::string::npos);
    // RFC 7636 appendix B.
    EXPECT_EQ(pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

} // namespace
