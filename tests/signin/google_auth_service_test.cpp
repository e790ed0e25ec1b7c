/*
 * Drives GoogleAuthService through the real desktop sign-in client, using the fixture's fake
 * identity provider and a FakeBackend that is started in each test and set as the API base URL. A
 * Run stands for one program start: start() builds a client and a service, counts changed
 * notifications in a shared counter, and runs initialize to its end. signInAndSettle then waits
 * for the three notifications a finished sign-in emits. The tests cover restoring a session on a
 * later start, how the backend's status and body decide the user and the message, base URL checks
 * that keep the ID token from being sent, cancel, sign-out, dispose, and the message for each
 * error kind.
 */
#include "fake_backend.h"
#include "services/signin/google_auth_service.h"
#include "signin_fixture.h"
#include "task_outcome.h"

namespace noonstride::testing {
namespace {

// Ten seconds: each qWaitFor below polls until its condition holds or this time has passed.
constexpr int waitMs = 10000;

// The whole sign-in of one program run: the real desktop client against the fake provider, the
// service against the fake backend. Only the browser is replaced.
class GoogleAuthServiceTest : public SignInFixture
{
protected:
    // Held through a unique_ptr so that a test can reset it and make the backend unreachable.
    std::unique_ptr<FakeBackend> backend = std::make_unique<FakeBackend>();

    // The counter is a shared_ptr because the changed handler keeps its own copy, so it stays
    // valid after the Run is moved out of start().
    struct Run
    {
        // Declared before service so that it outlives the service: members are destroyed in
        // reverse order, and the service is built from *client.
        std::unique_ptr<DesktopGoogleSignInClient> client;
        std::unique_ptr<GoogleAuthService> service;
        // How often the service has notified its listeners.
        std::shared_ptr<int> changes = std::make_shared<int>(0);
    };

    // The backend must be running before its base URL is written into the configuration, because
    // the URL carries the port it got.
    void SetUp() override
    {
        SignInFixture::SetUp();
        backend->start();
        useApiBaseUrl(backend->baseUrl());
    }

    // Tests call this again to replace the URL chosen in SetUp, always before start().
    void useApiBaseUrl(const QString &url) { setConfig(QStringLiteral("API_BASE_URL=%1\n").arg(url)); }

    // A fresh program start: new client, new service, initialised.
    Run start(DesktopGoogleSignInClient::Options options = {})
    {
        Run run;
        run.client = makeClient(std::move(options));
        run.service = std::make_unique<GoogleAuthService>(config, *run.client, network);
        // The service is the connection's context object, so the connection ends when the service
        // is destroyed; the lambda's shared_ptr copy keeps the counter alive until then.
        QObject::connect(run.service.get(), &GoogleAuthService::changed, run.service.get(),
                         [changes = run.changes] { ++*changes; });
        EXPECT_TRUE(run.service->isInitializing());
        // initialize runs to its end here, so every Run handed to a test has finished
        // initializing, whether it succeeded or not.
        EXPECT_FALSE(runToEnd(run.service->initialize()));
        EXPECT_FALSE(run.service->isInitializing());
        return run;
    }

    // Signs in and waits until the backend exchange has ended too: signIn notifies when it starts and
    // when it ends, and the exchange (or the failure report) once more.
    static void signInAndSettle(Run &run)
    {
        // Counts from the current value: if start left the counter at 2, this waits until it
        // reaches 5.
        const int before = *run.changes;
        EXPECT_FALSE(runToEnd(run.service->signIn()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return *run.changes >= before + 3; }, waitMs));
    }
};

TEST_F(GoogleAuthServiceTest, EmptyDesktopClientIdStopsInitialization)
{
    // Writes the env file directly with the desktop client ID key present but empty.
    bundle.files.insert(QString::fromLatin1(LocalConfigService::envPath),
                        QStringLiteral("GOOGLE_MACOS_CLIENT_ID=\nAPI_BASE_URL=%1\n").arg(backend->baseUrl()));
    Run run = start();

    EXPECT_EQ(run.service->errorMessage(),
              QStringLiteral("Google client ID is not configured for this platform."));
    EXPECT_FALSE(run.service->hasSubscription());
    EXPECT_FALSE(run.client->isInitialized());
    EXPECT_FALSE(run.service->currentUser());
    // No token request means initialization stopped before the client talked to the provider.
    EXPECT_TRUE(provider.tokenRequests.isEmpty());
}

TEST_F(GoogleAuthServiceTest, InitializationFailureBecomesAMessage)
{
    // A plain-HTTP token endpoint; the expected message names the offending key.
    setConfig(QStringLiteral("API_BASE_URL=%1\nGOOGLE_TOKEN_ENDPOINT=http://idp.example/token\n")
                  .arg(backend->baseUrl()));
    Run run = start();

    EXPECT_EQ(
        run.service->errorMessage(),
        QStringLiteral("Google sign-in initialization failed: GOOGLE_TOKEN_ENDPOINT must be an HTTPS URL."));
    EXPECT_FALSE(run.service->isInitializing());
}

TEST_F(GoogleAuthServiceTest, SignInPublishesTheUserTheBackendAccepted)
{
    Run run = start();
    EXPECT_FALSE(run.service->currentUser());
    EXPECT_FALSE(run.service->errorMessage());

    signInAndSettle(run);

    ASSERT_TRUE(run.service->currentUser());
    // The expected email is the backend's, not the one in the ID token, so the published user
    // comes from the backend reply.
    EXPECT_EQ(*run.service->currentUser(),
              (AuthenticatedUser{.email = QStringLiteral("hanako@backend.example"),
                                 .displayName = QStringLiteral("Hanako Yamada")}));
    EXPECT_FALSE(run.service->errorMessage());
    EXPECT_FALSE(run.service->isSigningIn());

    // Exactly one exchange per sign-in.
    ASSERT_EQ(backend->received.size(), 1);
    const FakeBackend::Received &request = backend->received.first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, QStringLiteral("/auth/google"));
    EXPECT_EQ(request.contentType, "application/json");
    // The body is a JSON object carrying the ID token the provider issued last, the one from this
    // sign-in.
    EXPECT_EQ(request.body, "{\"idToken\":\"" + provider.issuedIdTokens.last().toLatin1() + "\"}");
}

TEST_F(GoogleAuthServiceTest, NextStartRestoresTheUserSilently)
{
    {
        Run first = start();
        signInAndSettle(first);
        ASSERT_TRUE(first.service->currentUser());
    }
    // The visit count is taken before the second start, so the check at the end shows that
    // restoring the session opened no browser.
    const int visits = browser.visits().size();

    Run next = start();
    // initialize notifies when it starts and ends; the exchange after the silent sign-in once more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *next.changes >= 3; }, waitMs));

    ASSERT_TRUE(next.service->currentUser());
    EXPECT_EQ(next.service->currentUser()->email, QStringLiteral("hanako@backend.example"));
    EXPECT_EQ(browser.visits().size(), visits);
    // One exchange per start: one from the interactive sign-in, one from the silent restore.
    EXPECT_EQ(backend->received.size(), 2);
}

TEST_F(GoogleAuthServiceTest, RefusedRefreshAtStartLeavesTheUserSignedOut)
{
    {
        Run first = start();
        signInAndSettle(first);
    }
    // Set after the first run, so only the refresh at the next start is refused.
    provider.refuseRefresh = true;

    Run next = start();

    EXPECT_FALSE(next.service->currentUser());
    EXPECT_FALSE(next.service->errorMessage());
    // A refused refresh also removes the stored secrets; nothing is left to retry on the next
    // start.
    EXPECT_TRUE(keychain.secrets.isEmpty());
}

// A success case sets expectedEmail and leaves expectedMessage empty; a failure case does the
// reverse.
struct ReplyCase
{
    const char *name;
    int status;
    QByteArray body;
    std::optional<QString> expectedEmail; // none: no user
    std::optional<QString> expectedMessage;
};

// Lets gtest print a failing case by its name instead of by its raw bytes.
void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << c.name;
}

class BackendReplyTest : public GoogleAuthServiceTest, public ::testing::WithParamInterface<ReplyCase>
{
};

TEST_P(BackendReplyTest, DecidesTheUserFromTheReply)
{
    const ReplyCase &c = GetParam();
    // The backend's answer is set before start so that it applies to the first exchange.
    backend->status = c.status;
    backend->body = c.body;
    Run run = start();

    signInAndSettle(run);

    EXPECT_EQ(run.service->errorMessage(), c.expectedMessage);
    if (c.expectedEmail) {
        ASSERT_TRUE(run.service->currentUser());
        EXPECT_EQ(run.service->currentUser()->email, *c.expectedEmail);
        // This holds even for replies that carry no name, so the display name comes from the
        // Google account.
        EXPECT_EQ(run.service->currentUser()->displayName, QStringLiteral("Hanako Yamada"));
    } else {
        EXPECT_FALSE(run.service->currentUser());
    }
}

// Only status 200 is accepted: 201 and 302 fail with the number. A numeric email is turned into
// its decimal text, and a missing or null user or email falls back to the Google account. Each
// case's name becomes the test name's suffix.
INSTANTIATE_TEST_SUITE_P(
    Replies, BackendReplyTest,
    ::testing::Values(
        ReplyCase{"emptyObjectUsesTheGoogleAccount", 200, "{}", QStringLiteral("hanako@example.com"),
                  std::nullopt},
        ReplyCase{"nullUserUsesTheGoogleAccount", 200, R"({"user":null})",
                  QStringLiteral("hanako@example.com"), std::nullopt},
        ReplyCase{"nullEmailUsesTheGoogleAccount", 200, R"({"user":{"email":null}})",
                  QStringLiteral("hanako@example.com"), std::nullopt},
        ReplyCase{"numericEmailAsDecimalText", 200, R"({"user":{"email":12345}})", QStringLiteral("12345"),
                  std::nullopt},
        ReplyCase{"createdIsNotOk", 201, R"({"user":{"email":"x@example.com"}})", std::nullopt,
                  QStringLiteral("Backend sign-in failed: 201")},
        ReplyCase{"serverError", 500, "oops", std::nullopt, QStringLiteral("Backend sign-in failed: 500")},
        ReplyCase{"redirectIsNotFollowed", 302, "", std::nullopt,
                  QStringLiteral("Backend sign-in failed: 302")},
        ReplyCase{"notJson", 200, "<html>", std::nullopt,
                  QStringLiteral("Backend sign-in failed: the reply is not a JSON object.")},
        ReplyCase{"notAnObject", 200, "[1]", std::nullopt,
                  QStringLiteral("Backend sign-in failed: the reply is not a JSON object.")},
        ReplyCase{"userNotAnObject", 200, R"({"user":"hanako"})", std::nullopt,
                  QStringLiteral("Backend sign-in failed: the reply's \"user\" is not an object.")}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(GoogleAuthServiceTest, ReplyIsDecodedByItsDeclaredCharacterSet)
{
    // Byte 0xE9 is é in ISO-8859-1 but not valid UTF-8 on its own, so the expected email is
    // produced only if the declared charset is honoured.
    backend->contentType = "application/json; charset=ISO-8859-1";
    backend->body = QByteArray("{\"user\":{\"email\":\"jos\xE9@example.com\"}}");
    Run run = start();

    signInAndSettle(run);

    ASSERT_TRUE(run.service->currentUser());
    EXPECT_EQ(run.service->currentUser()->email, QStringLiteral("jos\u00E9@example.com"));
}

TEST_F(GoogleAuthServiceTest, ApiBaseUrlEndingInSlashStillReachesTheBackend)
{
    // The URL is the plain concatenation ".../" + "/auth/google"; Qt's HTTP client collapses the empty
    // path segment on the wire, so the backend sees its usual path.
    useApiBaseUrl(backend->baseUrl() + QStringLiteral("/"));
    Run run = start();

    signInAndSettle(run);

    ASSERT_EQ(backend->received.size(), 1);
    EXPECT_EQ(backend->received.first().path, QStringLiteral("/auth/google"));
    EXPECT_TRUE(run.service->currentUser());
}

TEST_F(GoogleAuthServiceTest, CanceledSignInShowsAMessageAndEnablesTheButton)
{
    // A denied consent redirects with access_denied and no code, so the backend is never
    // contacted.
    provider.consent = FakeIdentityProvider::Consent::denied;
    Run run = start();

    EXPECT_FALSE(runToEnd(run.service->signIn()));

    EXPECT_EQ(run.service->errorMessage(), QStringLiteral("Google sign-in was canceled."));
    EXPECT_FALSE(run.service->isSigningIn());
    EXPECT_FALSE(run.service->currentUser());
    EXPECT_TRUE(backend->received.isEmpty());
}

TEST_F(GoogleAuthServiceTest, NoBrowserShowsUiUnavailable)
{
    // The browser opener fails, so the authorization page is never shown.
    Run run = start({.openUrl = TestBrowser::failingOpener()});

    EXPECT_FALSE(runToEnd(run.service->signIn()));

    EXPECT_EQ(run.service->errorMessage(),
              QStringLiteral("Google sign-in UI is unavailable on this device."));
    EXPECT_FALSE(run.service->isSigningIn());
}

TEST_F(GoogleAuthServiceTest, ButtonIsEnabledAgainWhileTheExchangeRuns)
{
    // The backend keeps its reply back, so the test can watch the service while the exchange is
    // still open.
    backend->holdReplies = true;
    Run run = start();
    QList<bool> signingInStates;
    // Records isSigningIn at each notification; the expected {true, false} shows the flag cleared
    // before the exchange ends.
    QObject::connect(run.service.get(), &GoogleAuthService::changed, run.service.get(),
                     [&] { signingInStates.append(run.service->isSigningIn()); });

    EXPECT_FALSE(runToEnd(run.service->signIn()));

    EXPECT_EQ(signingInStates, (QList<bool>{true, false}));
    EXPECT_FALSE(run.service->isSigningIn());
    EXPECT_FALSE(run.service->currentUser());
    // The request has reached the backend, yet no user is published until the backend answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend->received.size() == 1; }, waitMs));
    EXPECT_FALSE(run.service->currentUser());

    backend->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.service->currentUser().has_value(); }, waitMs));
    EXPECT_FALSE(run.service->isSigningIn());
}

TEST_F(GoogleAuthServiceTest, UnreachableBackendShowsAMessageAndKeepsTheUser)
{
    Run run = start();
    signInAndSettle(run);
    ASSERT_TRUE(run.service->currentUser());
    const AuthenticatedUser user = *run.service->currentUser();

    // Destroying the backend closes its port, so the next exchange fails at the network level and
    // its message carries text after the prefix.
    backend.reset(); // the backend goes away
    EXPECT_FALSE(runToEnd(run.service->signIn()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.service->errorMessage().has_value(); }, waitMs));

    EXPECT_TRUE(run.service->errorMessage()->startsWith(QStringLiteral("Backend sign-in failed: ")));
    EXPECT_GT(run.service->errorMessage()->size(), QStringLiteral("Backend sign-in failed: ").size());
    // A network failure keeps the user signed in; compare the 401 case below, which signs the user
    // out.
    EXPECT_EQ(run.service->currentUser(), user);
}

TEST_F(GoogleAuthServiceTest, UnreadableReplyShowsAMessageAndKeepsTheUser)
{
    Run run = start();
    signInAndSettle(run);
    ASSERT_TRUE(run.service->currentUser());

    // A second sign-in on the same run, so a user from the first one is present when the reply
    // cannot be read.
    backend->body = "not json";
    signInAndSettle(run);

    EXPECT_EQ(run.service->errorMessage(),
              QStringLiteral("Backend sign-in failed: the reply is not a JSON object."));
    EXPECT_TRUE(run.service->currentUser());
}

TEST_F(GoogleAuthServiceTest, RefusedExchangeSignsTheUserOut)
{
    Run run = start();
    signInAndSettle(run);
    ASSERT_TRUE(run.service->currentUser());

    // A refusal from the backend signs the user out, unlike an unreadable reply or an unreachable
    // backend.
    backend->status = 401;
    signInAndSettle(run);

    EXPECT_EQ(run.service->errorMessage(), QStringLiteral("Backend sign-in failed: 401"));
    EXPECT_FALSE(run.service->currentUser());
}

struct BaseUrlCase
{
    const char *name;
    QString apiBaseUrl;
    QString expectedMessage;
};

void PrintTo(const BaseUrlCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnusableApiBaseUrlTest : public GoogleAuthServiceTest, public ::testing::WithParamInterface<BaseUrlCase>
{
};

// An unusable base URL stops the sign-in before any request is made, so the ID token is never sent
// anywhere.
TEST_P(UnusableApiBaseUrlTest, KeepsTheIdTokenAtHome)
{
    useApiBaseUrl(GetParam().apiBaseUrl);
    Run run = start();

    EXPECT_FALSE(runToEnd(run.service->signIn()));

    EXPECT_EQ(run.service->errorMessage(), GetParam().expectedMessage);
    EXPECT_FALSE(run.service->currentUser());
    EXPECT_TRUE(backend->received.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Urls, UnusableApiBaseUrlTest,
    ::testing::Values(BaseUrlCase{"empty", QString(), QStringLiteral("API base URL is not configured.")},
                      BaseUrlCase{"plainHttpToAnotherHost", QStringLiteral("http://api.example"),
                                  QStringLiteral("API base URL must use HTTPS.")},
                      BaseUrlCase{"noScheme", QStringLiteral("api.example"),
                                  QStringLiteral("API base URL must use HTTPS.")}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(GoogleAuthServiceTest, SignOutClearsTheUserAndTheStoredSession)
{
    Run run = start();
    signInAndSettle(run);
    ASSERT_TRUE(run.service->currentUser());

    // Local state is cleared when signOut ends, while the revocation reaches the provider
    // asynchronously, hence the wait that follows.
    EXPECT_FALSE(runToEnd(run.service->signOut()));

    EXPECT_FALSE(run.service->currentUser());
    EXPECT_FALSE(run.service->errorMessage());
    EXPECT_TRUE(keychain.secrets.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider.revocationRequests.size() == 1; }, waitMs));

    // A fresh start finds no session to restore.
    Run next = start();
    EXPECT_FALSE(next.service->currentUser());
}

TEST_F(GoogleAuthServiceTest, DisposeEndsTheSubscriptionAndDropsListeners)
{
    Run run = start();
    signInAndSettle(run);
    ASSERT_TRUE(run.service->currentUser());
    int notifications = 0;
    QObject::connect(run.service.get(), &GoogleAuthService::changed, run.service.get(),
                     [&] { ++notifications; });

    // After dispose, a sign-out made directly through the client causes no notification and leaves
    // the user in place, which shows the service no longer listens to the client.
    run.service->dispose();
    EXPECT_FALSE(runToEnd(run.client->signOut()));

    EXPECT_FALSE(run.service->hasSubscription());
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(run.service->currentUser());
}

TEST(GoogleAuthServiceMessagesTest, MapsEveryKind)
{
    using Kind = GoogleSignInErrorKind;
    // canceled ignores its detail text, networkError appends it, and unknownError without detail
    // falls back to the kind's name.
    const std::vector<std::pair<GoogleSignInException, QString>> cases{
        {GoogleSignInException(Kind::canceled, QStringLiteral("x")),
         QStringLiteral("Google sign-in was canceled.")},
        {GoogleSignInException(Kind::clientConfigurationError),
         QStringLiteral("Google sign-in client configuration is invalid.")},
        {GoogleSignInException(Kind::providerConfigurationError),
         QStringLiteral("Google sign-in provider configuration is invalid.")},
        {GoogleSignInException(Kind::uiUnavailable),
         QStringLiteral("Google sign-in UI is unavailable on this device.")},
        {GoogleSignInException(Kind::networkError, QStringLiteral("offline")),
         QStringLiteral("Google sign-in failed: offline")},
        {GoogleSignInException(Kind::unknownError), QStringLiteral("Google sign-in failed: unknownError")},
    };
    for (const auto &[failure, message] : cases) {
        EXPECT_EQ(GoogleAuthService::messageFor(failure), message);
    }
}

} // namespace
} // namespace noonstride::testing
