// The token endpoint and the backend misbehaving: each sign-in ends within its deadline with a message,
// nothing is followed to another server, and the user's state stays consistent.

#include "fake_backend.h"
#include "hostile_http_server.h"
#include "services/signin/google_auth_service.h"
#include "signin_fixture.h"
#include "task_outcome.h"

namespace noonstride::testing {
namespace {

using namespace std::chrono_literals;
using test::HostileBehaviour;
using test::HostileHttpServer;

// The leading spaces make the dripped reply long enough that it cannot finish within the 400 ms
// deadline.
const std::string tokenReplyPadding = std::string(1024, ' ');

// behaviour receives the URL of a working endpoint, so the redirect case can point at it.
struct HostileCase
{
    const char *name;
    std::function<HostileBehaviour(const QUrl &elsewhere)> behaviour;
    // What the sign-in shows, for the token endpoint and for the backend exchange.
    QString tokenMessage;
    QString backendMessage;
};

// Each behaviour is used twice, once as the token endpoint and once as the backend, and each side
// expects its own message.
std::vector<HostileCase> hostileCases()
{
    using namespace test;
    return {
        {"drip", [](const QUrl &) { return dripping(tokenReplyPadding + "{}", 10ms); },
         QStringLiteral("Google sign-in failed: Google could not be reached: no complete reply within 0.4 s"),
         QStringLiteral("Backend sign-in failed: no complete reply within 0.4 s")},
        {"silent", [](const QUrl &) { return silent(); },
         QStringLiteral("Google sign-in failed: Google could not be reached: no complete reply within 0.4 s"),
         QStringLiteral("Backend sign-in failed: no complete reply within 0.4 s")},
        {"huge", [](const QUrl &) { return endless("{\"a\":1}"); },
         QStringLiteral("Google sign-in failed: Google could not be reached: the reply is larger than 262144 "
                        "bytes; the request was aborted"),
         QStringLiteral(
             "Backend sign-in failed: the reply is larger than 262144 bytes; the request was aborted")},
        {"compressed bomb",
         [](const QUrl &) {
             // 32 MiB of zeros compresses to a small body but unpacks far beyond the 262144-byte
             // limit named in the messages.
             return answering(httpResponse(200, {"Content-Type: application/json", "Content-Encoding: gzip"},
                                           gzipOfZeros(32 * 1024 * 1024)));
         },
         QStringLiteral(
             "Google sign-in failed: Google could not be reached: the compressed reply could not be "
             "unpacked within 262144 bytes"),
         QStringLiteral(
             "Backend sign-in failed: the compressed reply could not be unpacked within 262144 bytes")},
        {"redirect to the real server",
         [](const QUrl &elsewhere) {
             // A 307 keeps the method and body when followed, so following it would replay the
             // request elsewhere; both sides must just report the status.
             return answering(httpResponse(307, {"Location: " + elsewhere.toString().toStdString()}, ""));
         },
         QStringLiteral("Google sign-in failed: Google's token endpoint answered 307."),
         QStringLiteral("Backend sign-in failed: 307")},
        {"invalid text",
         [](const QUrl &) {
             // Byte 0xFF never occurs in UTF-8. The token side reports the missing ID token, while
             // the backend side reports the invalid text.
             return answering(
                 httpResponse(200, {"Content-Type: application/json; charset=utf-8"}, "{\"\xff\":1}"));
         },
         QStringLiteral("Google sign-in failed: Google's answer carries no ID token."),
         QStringLiteral("Backend sign-in failed: the reply is not valid UTF-8 text.")},
        {"deep nesting",
         [](const QUrl &) {
             // 100000 levels of array nesting inside the value; both sides are expected to end
             // with a message about the reply's shape.
             return answering(httpResponse(200, {"Content-Type: application/json"},
                                           R"({"id_token":{"user":{"email":)" + std::string(100000, '[') +
                                               std::string(100000, ']') + "}}}"));
         },
         QStringLiteral("Google sign-in failed: Google's answer carries no ID token."),
         QStringLiteral("Backend sign-in failed: the reply is not a JSON object.")},
    };
}

class HostileServersTest : public SignInFixture
{
};

TEST_F(HostileServersTest, AMisbehavingTokenEndpointEndsTheSignInWithAMessage)
{
    for (const HostileCase &c : hostileCases()) {
        SCOPED_TRACE(c.name);
        // Cleared in each iteration so the check below covers only the current case.
        provider.tokenRequests.clear();
        // The redirect case points at the fake provider's real token endpoint.
        HostileHttpServer hostile(c.behaviour(provider.tokenEndpoint()));
        setConfig(QStringLiteral("GOOGLE_TOKEN_ENDPOINT=%1\n")
                      .arg(hostile.url(QStringLiteral("/token")).toString()));
        // 400 ms, the 0.4 s named in the timeout messages.
        auto client = makeClient({.requestTimeout = 400ms});
        GoogleAuthService service(config, *client, network);
        EXPECT_FALSE(runToEnd(service.initialize()));

        EXPECT_FALSE(runToEnd(service.signIn()));

        EXPECT_EQ(service.errorMessage(), c.tokenMessage);
        EXPECT_FALSE(service.currentUser());
        EXPECT_FALSE(service.isSigningIn());
        // Exactly one request reached the hostile server: no retry and no second attempt.
        EXPECT_EQ(hostile.requestHeads().size(), 1u);
        EXPECT_TRUE(provider.tokenRequests.isEmpty()); // a redirect is never followed with the code
        // A failed token exchange stores nothing.
        EXPECT_TRUE(keychain.secrets.isEmpty());
    }
}

TEST_F(HostileServersTest, AMisbehavingBackendEndsTheExchangeWithAMessage)
{
    // Started only so that the redirect case has a real target; since it is never the configured
    // base URL, it must receive nothing.
    FakeBackend backend;
    backend.start();
    for (const HostileCase &c : hostileCases()) {
        SCOPED_TRACE(c.name);
        HostileHttpServer hostile(c.behaviour(QUrl(backend.baseUrl() + QStringLiteral("/auth/google"))));
        // Each case is a first start: nothing remembered from the one before.
        keychain.secrets.clear();
        // The hostile server's root becomes the API base URL.
        setConfig(QStringLiteral("API_BASE_URL=%1\n").arg(hostile.url(QString()).toString()));
        auto client = makeClient();
        // The backend side gets the same 400 ms limit through the service's exchange deadline.
        GoogleAuthService service(config, *client, network,
                                  GoogleAuthService::Options{.exchangeDeadline = 400ms});
        int changes = 0;
        QObject::connect(&service, &GoogleAuthService::changed, &service, [&] { ++changes; });
        EXPECT_FALSE(runToEnd(service.initialize()));
        const int before = changes;

        EXPECT_FALSE(runToEnd(service.signIn()));
        // The exchange notifies once more when it ends.
        ASSERT_TRUE(QTest::qWaitFor([&] { return changes >= before + 3; }, 10000));

        EXPECT_EQ(service.errorMessage(), c.backendMessage);
        EXPECT_FALSE(service.currentUser());
        EXPECT_EQ(hostile.requestHeads().size(), 1u);
    }
    EXPECT_TRUE(backend.received.isEmpty());
}

} // namespace
} // namespace noonstride::testing
