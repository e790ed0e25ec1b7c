/*
 * Tests the desktop Google sign-in client against the fakes that SignInFixture provides. An
 * identity provider records the authorization, token and revocation requests it gets, a test
 * browser follows, ignores or fails to open the authorization URL, and a keychain holds the stored
 * secrets. Most tests build a client with initializedClient, drive authenticate,
 * attemptLightweightAuthentication or signOut to the end with runToEnd, and then check the
 * outcome, the emitted events, the provider's records and the keychain. Several tests make a
 * second client after the first, so that only the keychain and the provider's state carry over, as
 * on a later start of the program. Two parameterized suites cover failing interactive sign-ins and
 * the parsing of the endpoint settings, and a table-driven test covers the issuer setting.
 */
#include "signin_fixture.h"
#include "task_outcome.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <functional>

namespace noonstride::testing {
namespace {

// FullyDecoded compares percent-encoded values, such as the redirect URI or the space-separated
// scope, as plain text.
QString queryValue(const QUrlQuery &query, const char *key)
{
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// Rethrows the stored exception to read its kind. Any other exception type records a test failure,
// so a wrong type cannot pass by matching unknownError.
GoogleSignInErrorKind kindOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const GoogleSignInException &failure) {
        return failure.kind();
    } catch (...) {
    }
    ADD_FAILURE() << "not a GoogleSignInException";
    return GoogleSignInErrorKind::unknownError;
}

class DesktopGoogleSignInClientTest : public SignInFixture
{
protected:
    // The events are watched before initialize runs, so nothing the client emits while
    // initializing is missed. runToEnd yields a null exception_ptr on success, which is why the
    // result must test false.
    std::unique_ptr<DesktopGoogleSignInClient>
    initializedClient(DesktopGoogleSignInClient::Options options = {})
    {
        auto client = makeClient(std::move(options));
        events.watch(*client);
        EXPECT_FALSE(runToEnd(client->initialize(testClientId, std::nullopt)));
        return client;
    }

    // Collects the accounts signed in, the failures and the number of sign-outs reported by the
    // watched client.
    ClientEvents events;
};

TEST_F(DesktopGoogleSignInClientTest, InteractiveSignInRunsTheLoopbackFlowWithPkceAndState)
{
    auto client = initializedClient();

    const Outcome<GoogleAccount> outcome = runToEnd(client->authenticate());

    ASSERT_FALSE(outcome.error);
    const GoogleAccount &account = *outcome.value;
    EXPECT_EQ(account.id, QStringLiteral("108234567890"));
    EXPECT_EQ(account.email, QStringLiteral("hanako@example.com"));
    EXPECT_EQ(account.displayName, QStringLiteral("Hanako Yamada"));
    // The account must carry the first ID token the fake provider issued, not one made up by the
    // client.
    EXPECT_EQ(account.idToken, provider.issuedIdTokens.value(0));
    ASSERT_EQ(events.signedIn.size(), 1);
    EXPECT_EQ(events.signedIn.first(), account);
    EXPECT_TRUE(events.failures.isEmpty());

    // The request that went to the browser.
    ASSERT_EQ(provider.authorizationRequests.size(), 1);
    const QUrlQuery &request = provider.authorizationRequests.first();
    EXPECT_EQ(queryValue(request, "client_id"), testClientId);
    EXPECT_EQ(queryValue(request, "response_type"), QStringLiteral("code"));
    EXPECT_EQ(queryValue(request, "scope"), QStringLiteral("openid email profile"));
    EXPECT_EQ(queryValue(request, "code_challenge_method"), QStringLiteral("S256"));
    const QUrl redirectUri(queryValue(request, "redirect_uri"));
    EXPECT_EQ(redirectUri.scheme(), QStringLiteral("http"));
    EXPECT_EQ(redirectUri.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(redirectUri.path(), QStringLiteral("/"));
    // The state is decoded from base64url and must hold at least 128 bits. For example, 16 decoded
    // bytes give 16 * 8 = 128 and pass, while 15 bytes give 120 and fail.
    const auto state = QByteArray::fromBase64Encoding(queryValue(request, "state").toLatin1(),
                                                      QByteArray::Base64UrlEncoding);
    EXPECT_GE(state.decoded.size() * 8, 128);

    // The code exchange: PKCE verifier and client secret (the provider refuses the code otherwise).
    ASSERT_EQ(provider.tokenRequests.size(), 1);
    const QUrlQuery &exchange = provider.tokenRequests.first();
    EXPECT_EQ(queryValue(exchange, "grant_type"), QStringLiteral("authorization_code"));
    // The redirect URI sent with the code must equal, character for character, the one the browser
    // was given.
    EXPECT_EQ(queryValue(exchange, "redirect_uri"), redirectUri.toString());
    EXPECT_FALSE(queryValue(exchange, "code_verifier").isEmpty());

    // The browser got a page sending the user back, and the listener is gone.
    ASSERT_EQ(browser.visits().size(), 1);
    const auto &visit = browser.visits().first();
    // The browser's visit ends asynchronously, so the event loop is spun for up to ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return visit->finished; }, 10000));
    EXPECT_EQ(visit->status, 200);
    // The browser landed on the client's own loopback listener, whose port the redirect URI names.
    EXPECT_EQ(visit->landedOn.port(), redirectUri.port());
    EXPECT_TRUE(visit->page.contains("return to Noonstride"));
    // Once the answer page is served, nothing accepts connections on that port any more.
    EXPECT_FALSE(accepts(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(redirectUri.port())));

    // Remembered in the keychain, and only there.
    EXPECT_EQ(keychain.secrets.value(storedRefreshTokenKey()), QStringLiteral("1//refresh-1"));
}

// Two sign-ins in a row on one client must differ in both the state and the PKCE verifier.
TEST_F(DesktopGoogleSignInClientTest, EachSignInUsesFreshStateAndVerifier)
{
    auto client = initializedClient();
    ASSERT_FALSE(runToEnd(client->authenticate()).error);
    ASSERT_FALSE(runToEnd(client->authenticate()).error);

    ASSERT_EQ(provider.authorizationRequests.size(), 2);
    EXPECT_NE(queryValue(provider.authorizationRequests[0], "state"),
              queryValue(provider.authorizationRequests[1], "state"));
    EXPECT_NE(queryValue(provider.tokenRequests[0], "code_verifier"),
              queryValue(provider.tokenRequests[1], "code_verifier"));
}

// arrange changes the provider before the client exists. codeExchanged is false where the
// browser's answer itself fails, as with denied consent or a wrong state, and true where the flow
// reaches the token endpoint and the ID token is then rejected.
struct FailedSignInCase
{
    const char *name;
    std::function<void(FakeIdentityProvider &)> arrange;
    GoogleSignInErrorKind expectedKind;
    bool codeExchanged;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const FailedSignInCase &c, std::ostream *os)
{
    *os << c.name;
}

class FailedInteractiveSignInTest : public DesktopGoogleSignInClientTest,
                                    public ::testing::WithParamInterface<FailedSignInCase>
{
};

TEST_P(FailedInteractiveSignInTest, RaisesReportsAndRemembersNothing)
{
    const FailedSignInCase &c = GetParam();
    // The provider must be arranged before initializedClient, so that the whole flow runs against
    // the changed behaviour.
    c.arrange(provider);
    auto client = initializedClient();

    const Outcome<GoogleAccount> outcome = runToEnd(client->authenticate());

    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(kindOf(outcome.error), c.expectedKind);
    ASSERT_EQ(events.failures.size(), 1);
    EXPECT_EQ(kindOf(events.failures.first()), c.expectedKind);
    EXPECT_TRUE(events.signedIn.isEmpty());
    // Checks how far the flow went before failing: one code exchange, or none.
    EXPECT_EQ(provider.tokenRequests.size(), c.codeExchanged ? 1 : 0);
    EXPECT_TRUE(keychain.secrets.isEmpty());
    // The browser is always answered, so the user is not left before a spinning page.
    ASSERT_EQ(browser.visits().size(), 1);
    const auto &visit = browser.visits().first();
    ASSERT_TRUE(QTest::qWaitFor([&] { return visit->finished; }, 10000));
    EXPECT_EQ(visit->status, 200);
    EXPECT_TRUE(visit->page.contains("Noonstride"));
}

// The last lambda names each instance after its case, so the case names must be unique, valid
// test-name identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedInteractiveSignInTest,
    ::testing::Values(
        FailedSignInCase{"consentDenied",
                         [](FakeIdentityProvider &p) { p.consent = FakeIdentityProvider::Consent::denied; },
                         GoogleSignInErrorKind::canceled, false},
        FailedSignInCase{
            "answerWithAnotherState",
            [](FakeIdentityProvider &p) { p.consent = FakeIdentityProvider::Consent::wrongState; },
            GoogleSignInErrorKind::invalidResponse, false},
        FailedSignInCase{
            "idTokenForAnotherClient",
            [](FakeIdentityProvider &p) { p.extraClaims["aud"] = "someone-else.apps.googleusercontent.com"; },
            GoogleSignInErrorKind::invalidResponse, true},
        FailedSignInCase{"idTokenFromAnotherIssuer",
                         [](FakeIdentityProvider &p) { p.extraClaims["iss"] = "https://issuer.example"; },
                         GoogleSignInErrorKind::invalidResponse, true},
        FailedSignInCase{"expiredIdToken", [](FakeIdentityProvider &p) { p.extraClaims["exp"] = 1000000000; },
                         GoogleSignInErrorKind::invalidResponse, true}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(DesktopGoogleSignInClientTest, WrongClientSecretIsAClientConfigurationError)
{
    // With a client secret the provider does not know, the code exchange is refused, and this must
    // surface as a configuration error, not as an invalid response.
    setConfig(QStringLiteral("GOOGLE_DESKTOP_CLIENT_SECRET=not-the-secret\n"));
    auto client = initializedClient();

    const Outcome<GoogleAccount> outcome = runToEnd(client->authenticate());

    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(kindOf(outcome.error), GoogleSignInErrorKind::clientConfigurationError);
    EXPECT_TRUE(events.signedIn.isEmpty());
}

TEST_F(DesktopGoogleSignInClientTest, NoBrowserMeansUiUnavailable)
{
    // failingOpener cannot open a browser, so the sign-in ends before any listener gets an answer.
    auto client = initializedClient({.openUrl = TestBrowser::failingOpener()});

    const Outcome<GoogleAccount> outcome = runToEnd(client->authenticate());

    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(kindOf(outcome.error), GoogleSignInErrorKind::uiUnavailable);
    EXPECT_EQ(events.failures.size(), 1);
}

TEST_F(DesktopGoogleSignInClientTest, NoAnswerInTimeEndsAsCanceledAndClosesTheListener)
{
    // idleOpener records the URL but never follows it. The 200 ms timeout keeps the test short,
    // and when it runs out the sign-in counts as canceled and the listener must be closed.
    auto client =
        initializedClient({.openUrl = browser.idleOpener(), .answerTimeout = std::chrono::milliseconds(200)});

    const Outcome<GoogleAccount> outcome = runToEnd(client->authenticate());

    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(kindOf(outcome.error), GoogleSignInErrorKind::canceled);
    ASSERT_EQ(browser.visits().size(), 1);
    const QUrl redirectUri(queryValue(QUrlQuery(browser.visits().first()->opened), "redirect_uri"));
    EXPECT_FALSE(accepts(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(redirectUri.port())));
}

TEST_F(DesktopGoogleSignInClientTest, ListenerIgnoresStrayRequestsAndServesOnlyIPv4Loopback)
{
    auto client = initializedClient({.openUrl = browser.idleOpener()});
    // Keeps the sign-in pending while the test probes the listener, and waits for it only after
    // the browser answers below.
    auto signIn = capture(client->authenticate());
    ASSERT_EQ(browser.visits().size(), 1);
    const QUrl opened = browser.visits().first()->opened;
    const QUrl redirectUri(queryValue(QUrlQuery(opened), "redirect_uri"));
    const auto port = static_cast<quint16>(redirectUri.port());

    // Not reachable on the IPv6 loopback: bound to 127.0.0.1, not to every interface.
    EXPECT_FALSE(accepts(QHostAddress(QHostAddress::LocalHostIPv6), port));
    // A request without an answer gets 404 and does not end the sign-in.
    QNetworkReply *stray =
        network.get(QNetworkRequest(QUrl(redirectUri.toString() + QStringLiteral("favicon.ico"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stray->isFinished(); }, 10000));
    EXPECT_EQ(stray->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    // The reply belongs to the network manager, so it is only scheduled for deletion.
    stray->deleteLater();

    // Now the user answers.
    ASSERT_TRUE(browser.opener()(opened));
    const Outcome<GoogleAccount> outcome = QCoro::waitFor(std::move(signIn));
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(events.signedIn.size(), 1);
}

TEST_F(DesktopGoogleSignInClientTest, NewClientRestoresTheSignInSilentlyFromTheKeychain)
{
    {
        // The first client is destroyed at the end of this block, so only the keychain and the
        // provider carry its sign-in over.
        auto first = initializedClient();
        ASSERT_FALSE(runToEnd(first->authenticate()).error);
    }
    ClientEvents later;
    auto client = makeClient();
    later.watch(*client);
    ASSERT_FALSE(runToEnd(client->initialize(testClientId, std::nullopt)));

    // The silent sign-in must use a refresh_token grant with the stored token and must never open
    // a browser.
    EXPECT_FALSE(runToEnd(client->attemptLightweightAuthentication()));

    ASSERT_EQ(later.signedIn.size(), 1);
    EXPECT_EQ(later.signedIn.first().email, QStringLiteral("hanako@example.com"));
    EXPECT_EQ(later.signedIn.first().idToken, provider.issuedIdTokens.last());
    EXPECT_EQ(queryValue(provider.tokenRequests.last(), "grant_type"), QStringLiteral("refresh_token"));
    EXPECT_EQ(queryValue(provider.tokenRequests.last(), "refresh_token"), QStringLiteral("1//refresh-1"));
    // The only visit is the one from the first client's interactive sign-in.
    EXPECT_EQ(browser.visits().size(), 1); // no browser for the silent sign-in
}

TEST_F(DesktopGoogleSignInClientTest, LightweightWithNothingStoredDoesNothing)
{
    auto client = initializedClient();

    // With nothing stored there is no error, no event and no token request at all.
    EXPECT_FALSE(runToEnd(client->attemptLightweightAuthentication()));

    EXPECT_TRUE(events.signedIn.isEmpty());
    EXPECT_TRUE(events.failures.isEmpty());
    EXPECT_TRUE(provider.tokenRequests.isEmpty());
}

TEST_F(DesktopGoogleSignInClientTest, RefusedRefreshRemovesTheStoredToken)
{
    // The stored token is unknown to the provider, so the refresh is refused and the client must
    // delete it.
    keychain.secrets.insert(storedRefreshTokenKey(), QStringLiteral("1//revoked-elsewhere"));
    auto client = initializedClient();

    EXPECT_FALSE(runToEnd(client->attemptLightweightAuthentication()));

    EXPECT_TRUE(events.signedIn.isEmpty());
    ASSERT_EQ(provider.tokenRequests.size(), 1);
    EXPECT_FALSE(keychain.secrets.contains(storedRefreshTokenKey()));
}

TEST_F(DesktopGoogleSignInClientTest, OfflineRefreshKeepsTheStoredToken)
{
    keychain.secrets.insert(storedRefreshTokenKey(), QStringLiteral("1//refresh-1"));
    // Nothing listens on that port, so the refresh fails on the network. Unlike a refusal, this
    // failure must keep the stored token for a later try.
    setConfig(QStringLiteral("GOOGLE_TOKEN_ENDPOINT=http://127.0.0.1:%1/token\n").arg(closedLoopbackPort()));
    auto client = initializedClient();

    EXPECT_FALSE(runToEnd(client->attemptLightweightAuthentication()));

    EXPECT_TRUE(events.signedIn.isEmpty());
    EXPECT_EQ(keychain.secrets.value(storedRefreshTokenKey()), QStringLiteral("1//refresh-1"));
}

TEST_F(DesktopGoogleSignInClientTest, WithoutKeychainTheSignInLastsForThisRunOnly)
{
    // With no keychain the sign-in still succeeds but is held only in this client's memory, as the
    // second client shows.
    keychain.available = false;
    auto client = initializedClient();

    const Outcome<GoogleAccount> outcome = runToEnd(client->authenticate());

    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(events.signedIn.size(), 1);
    EXPECT_TRUE(keychain.secrets.isEmpty());

    ClientEvents later;
    auto next = makeClient();
    later.watch(*next);
    ASSERT_FALSE(runToEnd(next->initialize(testClientId, std::nullopt)));
    EXPECT_FALSE(runToEnd(next->attemptLightweightAuthentication()));
    EXPECT_TRUE(later.signedIn.isEmpty());

    // Sign-out still revokes this run's token.
    EXPECT_FALSE(runToEnd(client->signOut()));
    // The revocation request reaches the provider after signOut has returned, so the test waits
    // for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider.revocationRequests.size() == 1; }, 10000));
    EXPECT_EQ(queryValue(provider.revocationRequests.first(), "token"), QStringLiteral("1//refresh-1"));
    EXPECT_EQ(events.signedOut, 1);
}

TEST_F(DesktopGoogleSignInClientTest, SignOutRevokesForgetsAndReports)
{
    auto client = initializedClient();
    ASSERT_FALSE(runToEnd(client->authenticate()).error);
    // The spy is set up before signOut, so an emission during it is not missed.
    QSignalSpy revocation(client.get(), &DesktopGoogleSignInClient::revocationEnded);

    EXPECT_FALSE(runToEnd(client->signOut()));

    EXPECT_TRUE(keychain.secrets.isEmpty());
    EXPECT_EQ(events.signedOut, 1);
    ASSERT_TRUE(revocation.wait(10000));
    // The signal's first argument is true when the provider accepted the revocation.
    EXPECT_TRUE(revocation.first().first().toBool());
    ASSERT_EQ(provider.revocationRequests.size(), 1);
    const QUrlQuery &request = provider.revocationRequests.first();
    EXPECT_EQ(queryValue(request, "token"), QStringLiteral("1//refresh-1"));
    // RFC 7009 2.1: the client authenticates as it does at the token endpoint.
    EXPECT_EQ(queryValue(request, "client_id"), testClientId);
    EXPECT_EQ(queryValue(request, "client_secret"), testClientSecret);
    // The provider no longer treats the token as valid.
    EXPECT_FALSE(provider.liveRefreshTokens.contains(QStringLiteral("1//refresh-1")));

    ClientEvents later;
    auto next = makeClient();
    later.watch(*next);
    ASSERT_FALSE(runToEnd(next->initialize(testClientId, std::nullopt)));
    EXPECT_FALSE(runToEnd(next->attemptLightweightAuthentication()));
    EXPECT_TRUE(later.signedIn.isEmpty());
}

// The user is signed out on this machine before the provider has answered: a program closed meanwhile
// does not sign the user back in at its next start.
TEST_F(DesktopGoogleSignInClientTest, SignOutForgetsTheTokenBeforeTheProviderAnswers)
{
    auto client = initializedClient();
    ASSERT_FALSE(runToEnd(client->authenticate()).error);
    QSignalSpy revocation(client.get(), &DesktopGoogleSignInClient::revocationEnded);
    // The provider records revocation requests but withholds its answers until releaseRevocations.
    provider.holdRevocations = true;

    EXPECT_FALSE(runToEnd(client->signOut()));

    EXPECT_TRUE(keychain.secrets.isEmpty());
    EXPECT_EQ(events.signedOut, 1);
    // signOut has already returned and the keychain is empty, yet the revocation has not ended, so
    // the local sign-out does not wait on the provider.
    EXPECT_TRUE(revocation.isEmpty());
    ClientEvents nextStart;
    auto next = makeClient();
    nextStart.watch(*next);
    ASSERT_FALSE(runToEnd(next->initialize(testClientId, std::nullopt)));
    EXPECT_FALSE(runToEnd(next->attemptLightweightAuthentication()));
    EXPECT_TRUE(nextStart.signedIn.isEmpty());

    // The revocation was on its way all along, and ends once the provider answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider.revocationRequests.size() == 1; }, 10000));
    // The request has arrived, but the signal waits for the provider's answer.
    EXPECT_TRUE(revocation.isEmpty());
    provider.releaseRevocations();
    ASSERT_TRUE(revocation.wait(10000));
    EXPECT_TRUE(revocation.first().first().toBool());
}

// A provider that refuses the revocation (here: the client's credentials are not the ones it knows)
// leaves the token valid there; the sign-out on this machine has happened all the same.
TEST_F(DesktopGoogleSignInClientTest, ARefusedRevocationCountsAsNotRevoked)
{
    {
        auto first = initializedClient();
        ASSERT_FALSE(runToEnd(first->authenticate()).error);
    }
    // The new client authenticates with a different secret, so the provider refuses the
    // revocation. The signal reports false, and the token stays live there while the keychain is
    // still cleared.
    setConfig(QStringLiteral("GOOGLE_DESKTOP_CLIENT_SECRET=rotated-secret\n"));
    ClientEvents laterEvents;
    auto client = makeClient();
    laterEvents.watch(*client);
    ASSERT_FALSE(runToEnd(client->initialize(testClientId, std::nullopt)));
    QSignalSpy revocation(client.get(), &DesktopGoogleSignInClient::revocationEnded);

    EXPECT_FALSE(runToEnd(client->signOut()));

    EXPECT_TRUE(keychain.secrets.isEmpty());
    EXPECT_EQ(laterEvents.signedOut, 1);
    ASSERT_TRUE(revocation.wait(10000));
    EXPECT_FALSE(revocation.first().first().toBool());
    ASSERT_EQ(provider.revocationRequests.size(), 1);
    EXPECT_EQ(queryValue(provider.revocationRequests.first(), "client_secret"),
              QStringLiteral("rotated-secret"));
    EXPECT_TRUE(provider.liveRefreshTokens.contains(QStringLiteral("1//refresh-1")));
}

// An OpenID provider other than Google names itself in "iss"; GOOGLE_ISSUER tells the client to expect it.
TEST_F(DesktopGoogleSignInClientTest, ConfiguredIssuerIsAccepted)
{
    provider.issuer = provider.tokenEndpoint().adjusted(QUrl::RemovePath).toString();
    {
        auto client = initializedClient();
        const Outcome<GoogleAccount> outcome = runToEnd(client->authenticate());
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(kindOf(outcome.error), GoogleSignInErrorKind::invalidResponse);
    }
    // The setting lists Google's issuer and the provider's, separated by a comma.
    setConfig(QStringLiteral("GOOGLE_ISSUER=https://accounts.google.com, %1\n").arg(provider.issuer));
    auto client = initializedClient();
    const Outcome<GoogleAccount> outcome = runToEnd(client->authenticate());
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.value->email, QStringLiteral("hanako@example.com"));
}

TEST_F(DesktopGoogleSignInClientTest, SignOutEndsTheSessionWhenRevocationFails)
{
    // With an unreachable revocation endpoint, the sign-out on this machine must still clear the
    // keychain and report.
    setConfig(
        QStringLiteral("GOOGLE_REVOCATION_ENDPOINT=http://127.0.0.1:%1/revoke\n").arg(closedLoopbackPort()));
    auto client = initializedClient();
    ASSERT_FALSE(runToEnd(client->authenticate()).error);

    EXPECT_FALSE(runToEnd(client->signOut()));

    EXPECT_TRUE(keychain.secrets.isEmpty());
    EXPECT_EQ(events.signedOut, 1);
}

TEST_F(DesktopGoogleSignInClientTest, InitializeNeedsAClientId)
{
    auto client = makeClient();
    // An empty client ID fails the initialization, and the client stays uninitialized.
    const std::exception_ptr error = runToEnd(client->initialize(QString(), std::nullopt));
    ASSERT_TRUE(error);
    EXPECT_EQ(kindOf(error), GoogleSignInErrorKind::clientConfigurationError);
    EXPECT_FALSE(client->isInitialized());
}

struct SettingsCase
{
    const char *name;
    ConfigValues values;
    // A null pointer marks a case whose values fromValues must reject.
    const char *expectedTokenEndpoint; // nullptr: the values are refused
};

void PrintTo(const SettingsCase &c, std::ostream *os)
{
    *os << c.name;
}

class DesktopGoogleSignInSettingsTest : public ::testing::TestWithParam<SettingsCase>
{
};

TEST_P(DesktopGoogleSignInSettingsTest, ReadsEndpointsAndRefusesUnsafeOnes)
{
    const SettingsCase &c = GetParam();
    // Refused values must throw GoogleSignInException with providerConfigurationError. Any other
    // exception type escapes the catch, and gtest reports it as a failure.
    if (c.expectedTokenEndpoint == nullptr) {
        try {
            DesktopGoogleSignInSettings::fromValues(c.values);
            ADD_FAILURE() << "accepted";
        } catch (const GoogleSignInException &failure) {
            EXPECT_EQ(failure.kind(), GoogleSignInErrorKind::providerConfigurationError);
        }
        return;
    }
    const DesktopGoogleSignInSettings settings = DesktopGoogleSignInSettings::fromValues(c.values);
    EXPECT_EQ(settings.tokenEndpoint.toString(), QString::fromLatin1(c.expectedTokenEndpoint));
}

TEST(DesktopGoogleSignInIssuerSetting, ReadsOneOrSeveralIssuersAndDefaultsToGoogles)
{
    const QStringList google = {QStringLiteral("https://accounts.google.com"),
                                QStringLiteral("accounts.google.com")};
    // Each case pairs config values with the issuer list they must yield. Blank, empty or
    // comma-only values fall back to Google's two issuer forms, and a list is trimmed and loses
    // its repeats while keeping the order of first occurrence.
    const struct
    {
        const char *name;
        ConfigValues values;
        QStringList expected;
    } cases[] = {
        {"absent", {}, google},
        {"empty", {{"GOOGLE_ISSUER", ""}}, google},
        {"only commas and blanks", {{"GOOGLE_ISSUER", " , ,"}}, google},
        {"one", {{"GOOGLE_ISSUER", "http://127.0.0.1:8080"}}, {QStringLiteral("http://127.0.0.1:8080")}},
        {"a list, trimmed, without repeats",
         {{"GOOGLE_ISSUER", " https://idp.example ,accounts.google.com,, https://idp.example"}},
         {QStringLiteral("https://idp.example"), QStringLiteral("accounts.google.com")}},
    };
    for (const auto &c : cases) {
        // Tags any failure with the case's name, since all the cases run inside one test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopGoogleSignInSettings::fromValues(c.values).issuers, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopGoogleSignInSettingsTest,
    ::testing::Values(
        SettingsCase{"absentKeepsGoogle", {}, "https://oauth2.googleapis.com/token"},
        SettingsCase{
            "emptyKeepsGoogle", {{"GOOGLE_TOKEN_ENDPOINT", ""}}, "https://oauth2.googleapis.com/token"},
        SettingsCase{"httpsOverride",
                     {{"GOOGLE_TOKEN_ENDPOINT", "https://idp.example/token"}},
                     "https://idp.example/token"},
        SettingsCase{"loopbackHttp",
                     {{"GOOGLE_TOKEN_ENDPOINT", "http://127.0.0.1:8080/token"}},
                     "http://127.0.0.1:8080/token"},
        SettingsCase{"plainHttpElsewhere", {{"GOOGLE_TOKEN_ENDPOINT", "http://idp.example/token"}}, nullptr},
        SettingsCase{"relative", {{"GOOGLE_REVOCATION_ENDPOINT", "/revoke"}}, nullptr},
        SettingsCase{"otherScheme", {{"GOOGLE_AUTHORIZATION_ENDPOINT", "ftp://idp.example/auth"}}, nullptr}),
    [](const auto &test) { return std::string(test.param.name); });

} // namespace
} // namespace noonstride::testing
