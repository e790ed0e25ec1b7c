/*
 * Checks that accountFromIdToken accepts an ID token only when its claims match the expected
 * client, issuers and clock, and that it reads the account from those claims. The parameterised
 * suite starts from validClaims, lets each case change one claim, and signs the result with
 * FakeIdentityProvider. It then expects either the account id and the unchanged token, or a
 * GoogleSignInException of kind invalidResponse. Two plain tests cover inputs that are not shaped
 * like a JWT and the full account read from valid claims.
 */
#include "fake_identity_provider.h"
#include "services/signin/id_token.h"

#include <functional>
#include <gtest/gtest.h>

namespace noonstride::testing {
namespace {

// Fixed clock passed as nowSecondsSinceEpoch, so expiry checks never depend on real time;
// validClaims expire 600 s after it.
constexpr qint64 now = 1'750'000'000;
const QString clientId = QStringLiteral("desktop.apps.googleusercontent.com");

Json validClaims()
{
    return {{"iss", "https://accounts.google.com"},
            {"aud", clientId.toStdString()},
            {"sub", "1001"},
            {"email", "taro@example.com"},
            {"name", "Taro"},
            {"exp", now + 600}};
}

// One claim variation: a gtest name, an edit applied to the valid claims, and whether the token
// must still be accepted.
struct ClaimsCase
{
    const char *name;
    std::function<void(Json &)> change;
    bool accepted;
};

// Lets gtest print the case name instead of raw bytes when a case fails.
void PrintTo(const ClaimsCase &c, std::ostream *os)
{
    *os << c.name;
}

class IdTokenTest : public ::testing::TestWithParam<ClaimsCase>
{
};

TEST_P(IdTokenTest, AcceptsOnlyTokensIssuedByGoogleForThisClient)
{
    Json claims = validClaims();
    // The edit runs on a fresh copy before signing, so each case differs from the valid set only
    // by its own change.
    GetParam().change(claims);
    const QString token = FakeIdentityProvider::makeIdToken(claims);
    const IdTokenExpectations expected{
        .clientId = clientId, .issuers = googleIssuers(), .nowSecondsSinceEpoch = now};
    if (GetParam().accepted) {
        const GoogleAccount account = accountFromIdToken(token, expected);
        EXPECT_EQ(account.id, QStringLiteral("1001"));
        EXPECT_EQ(account.idToken, token);
    } else {
        try {
            accountFromIdToken(token, expected);
            // Reached only when a token that should be rejected comes back as an account;
            // ADD_FAILURE records that without ending the test.
            ADD_FAILURE() << "accepted";
        } catch (const GoogleSignInException &failure) {
            EXPECT_EQ(failure.kind(), GoogleSignInErrorKind::invalidResponse);
        }
    }
}

// Taken together, the cases accept an expiry 60 s in the past but reject one 3600 s in the past,
// so the tolerated clock skew lies between those two. They also accept the short issuer name and a
// token without "name", and reject a missing "sub" or an expiry given as text.
INSTANTIATE_TEST_SUITE_P(
    Claims, IdTokenTest,
    ::testing::Values(
        ClaimsCase{"valid", [](Json &) {}, true},
        ClaimsCase{"shortIssuerName", [](Json &c) { c["iss"] = "accounts.google.com"; }, true},
        ClaimsCase{"audienceListWithThisClientAuthorized",
                   [](Json &c) {
                       // A list audience is accepted when it contains this client and "azp" names
                       // this client.
                       c["aud"] = {clientId.toStdString(), "other"};
                       c["azp"] = clientId.toStdString();
                   },
                   true},
        ClaimsCase{"audienceListAuthorizedForAnother",
                   [](Json &c) {
                       // The same list is rejected once "azp" names another party, even though
                       // this client is still in "aud".
                       c["aud"] = {clientId.toStdString(), "other"};
                       c["azp"] = "other";
                   },
                   false},
        ClaimsCase{"otherAudience", [](Json &c) { c["aud"] = "other.apps.googleusercontent.com"; }, false},
        ClaimsCase{"noAudience", [](Json &c) { c.erase("aud"); }, false},
        ClaimsCase{"otherIssuer", [](Json &c) { c["iss"] = "https://accounts.google.com.evil.example"; },
                   false},
        ClaimsCase{"expiredWithinClockSkew", [](Json &c) { c["exp"] = now - 60; }, true},
        ClaimsCase{"expired", [](Json &c) { c["exp"] = now - 3600; }, false},
        ClaimsCase{"expiryAsText", [](Json &c) { c["exp"] = "never"; }, false},
        ClaimsCase{"noSubject", [](Json &c) { c.erase("sub"); }, false},
        ClaimsCase{"noNameIsFine", [](Json &c) { c.erase("name"); }, true}),
    [](const auto &test) { return std::string(test.param.name); });

TEST(IdTokenShapeTest, RefusesWhatIsNotAJwt)
{
    const IdTokenExpectations expected{
        .clientId = clientId, .issuers = googleIssuers(), .nowSecondsSinceEpoch = now};
    // Each string fails at a different stage: no dots at all, two parts only, an unreadable part,
    // and three parts whose content cannot be used. Each one must throw.
    for (const QString &token :
         {QStringLiteral("not-a-token"), QStringLiteral("a.b"), QStringLiteral("a.!!!.c"),
          QStringLiteral("eyJhbGciOiJub25lIn0.bm90IGpzb24.sig")}) {
        EXPECT_THROW(accountFromIdToken(token, expected), GoogleSignInException) << token.toStdString();
    }
}

TEST(IdTokenShapeTest, ReadsTheAccountFromTheClaims)
{
    const QString token = FakeIdentityProvider::makeIdToken(validClaims());
    const GoogleAccount account = accountFromIdToken(
        token, {.clientId = clientId, .issuers = googleIssuers(), .nowSecondsSinceEpoch = now});
    // Whole-struct comparison: the display name and email come from the claims, and idToken is the
    // exact string that was passed in.
    EXPECT_EQ(account, (GoogleAccount{.id = QStringLiteral("1001"),
                                      .email = QStringLiteral("taro@example.com"),
                                      .displayName = QStringLiteral("Taro"),
                                      .idToken = token}));
}

} // namespace
} // namespace noonstride::testing
