// The built noonstride-server: start-up line, health, a whole demo sign-in through its page, refusal
// of a demo on a public address, and a clean end on SIGTERM.
#include "demo_browser.h"
#include "demo_provider.h"
#include "demo_server_process.h"
#include "secure_random.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <regex>

using namespace noonstride::server;
using namespace noonstride::server::test;
using noonstride::server::testing::DemoBrowser;
using noonstride::server::testing::DemoServerProcess;
using noonstride::server::testing::runProgram;

namespace {

// Stands in for the program's one-shot loopback listener: keeps the query of the redirect.
class RedirectListener : public LoopbackServer
{
public:
    // Each request replaces the parameters kept from the one before, so only the latest redirect
    // can be read.
    RedirectListener()
    {
        http().Get("/", [this](const httplib::Request &request, httplib::Response &response) {
            const std::lock_guard lock(m_mutex);
            m_answer = request.params;
            response.set_content("Sign-in received.", "text/plain");
        });
        start();
    }
    // Returns an empty string for a parameter the redirect did not carry.
    std::string value(const std::string &name)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_answer.find(name);
        return it == m_answer.end() ? std::string() : it->second;
    }

private:
    std::mutex m_mutex;
    httplib::Params m_answer;
};

// A demo server process is run end to end. It must print its start-up line and answer health and
// discovery. A browser then signs in through an authorization URL with PKCE, and the code is
// traded for an id token. That token signs in to /auth/google, a search follows, and SIGTERM must
// end the process with exit code 0.
TEST(ServerProgram, DemoSignInFromThePageToTheBackend)
{
    TempDir dataDir;
    DemoServerProcess server({.dataDir = dataDir.path().string()});
    EXPECT_TRUE(
        std::regex_match(server.firstLine(), std::regex(R"(listening on http://127\.0\.0\.1:[0-9]+)")))
        << server.firstLine();

    httplib::Client client(server.baseUrl());
    const auto health = client.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    const Json discovery = Json::parse(client.Get("/.well-known/openid-configuration")->body);
    // Discovery must name the server's own base URL as the issuer.
    EXPECT_EQ(discovery["issuer"], server.baseUrl());

    // The program opens the authorization endpoint in the browser; the browser signs in and comes back.
    RedirectListener listener;
    // The verifier stays in the test. Only its S256 challenge goes into the authorization URL; the
    // verifier itself is sent later at the token step.
    const std::string verifier = randomToken(32);
    const std::string redirectUri = listener.baseUrl() + "/";
    const std::string url = discovery["authorization_endpoint"].get<std::string>() +
                            "?client_id=noonstride-demo&response_type=code&scope=openid%20email%20profile" +
                            "&redirect_uri=" + percentEncode(redirectUri) +
                            "&code_challenge=" + pkceChallenge(verifier) +
                            "&code_challenge_method=S256&state=s1";
    DemoBrowser browser({.name = "テスト 花子", .email = "hanako.test@example.com"});
    browser.open(url);
    const auto visit = browser.wait();
    EXPECT_EQ(visit.failure, "");
    EXPECT_EQ(visit.callbackStatus, 200);
    // The state sent out must come back unchanged with the code.
    EXPECT_EQ(listener.value("state"), "s1");
    ASSERT_FALSE(listener.value("code").empty());

    const auto tokens = client.Post(DemoProvider::tokenPath,
                                    "grant_type=authorization_code&client_id=noonstride-demo&code=" +
                                        percentEncode(listener.value("code")) + "&redirect_uri=" +
                                        percentEncode(redirectUri) + "&code_verifier=" + verifier,
                                    "application/x-www-form-urlencoded");
    ASSERT_EQ(tokens->status, 200) << tokens->body;
    const auto backend = client.Post(
        "/auth/google", Json{{"idToken", Json::parse(tokens->body)["id_token"]}}.dump(), "application/json");
    ASSERT_EQ(backend->status, 200) << backend->body;
    EXPECT_EQ(Json::parse(backend->body)["user"]["email"], "hanako.test@example.com");

    const auto search = client.Get("/yahoo/localSearch?query=%E3%83%A9%E3%83%B3%E3%83%81&results=20");
    // A demo search must return as many features as `results` asks for.
    EXPECT_EQ(Json::parse(search->body)["Feature"].size(), 20u);

    EXPECT_EQ(server.terminate(), 0) << "SIGTERM ends the server cleanly";
}

// Usage errors must exit with 2 and a telling message; --help and --version must exit with 0.
TEST(ServerProgram, RefusesBadStartsWithUsageExitCode)
{
    TempDir dataDir;
    struct Case
    {
        const char *name;
        std::vector<std::string> arguments;
        int exitCode;
        const char *output;
    };
    const Case cases[] = {
        {"demo on every interface",
         {"--demo", "--listen", "0.0.0.0:0", "--data-dir", dataDir.path().string()},
         2,
         "loopback"},
        {"unknown option", {"--frobnicate"}, 2, "unknown option"},
        {"help", {"--help"}, 0, "Usage: noonstride-server"},
        {"version", {"--version"}, 0, "noonstride-server "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the built binary and collects its output together with its exit code.
        const auto run = runProgram(NOONSTRIDE_SERVER_BINARY, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    }
}

TEST(ServerProgram, AccessLogNamesNoTokensNorSearchWords)
{
    TempDir dataDir;
    const auto log = dataDir.path() / "server.log";
    {
        // The server's stderr goes to a file through a shell, so that its lines can be read.
        DemoServerProcess server(
            {.dataDir = dataDir.path().string(),
             .binary = "/bin/sh",
             .arguments = {"-c", "exec \"$0\" --demo --listen 127.0.0.1:0 --data-dir \"$1\" 2>\"$2\"",
                           NOONSTRIDE_SERVER_BINARY, (dataDir.path() / "data").string(), log.string()}});
        httplib::Client client(server.baseUrl());
        client.Get("/yahoo/localSearch?query=secret-words-xyz");
        client.Post("/auth/google", "{\"idToken\":\"eyJhbGciOiJSUzI1NiJ9.e30.c2lnbmF0dXJl\"}",
                    "application/json");
        // The process ends inside this scope, so its log is complete before it is read.
        EXPECT_EQ(server.terminate(), 0);
    }
    std::ifstream in(log);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        // Parsing without exceptions turns non-JSON lines into a discarded value, so the start-up
        // line and other plain text are skipped.
        const Json entry = Json::parse(line, nullptr, false);
        if (!entry.is_object())
            continue;
        ++lines;
        EXPECT_EQ(line.find("secret-words"), std::string::npos) << line;
        // The token posted above begins with these characters, so finding them would mean the
        // token reached the log.
        EXPECT_EQ(line.find("eyJ"), std::string::npos) << line;
        EXPECT_TRUE(entry.contains("status") && entry.contains("path") && entry.contains("client")) << line;
    }
    // At least the two requests above must each have left a JSON entry.
    EXPECT_GE(lines, 2);
}

} // namespace
