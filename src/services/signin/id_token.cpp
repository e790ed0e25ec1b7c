/*
 * Turns an ID token string into a GoogleAccount by decoding only the middle (payload) part of the
 * JWT and checking its claims against IdTokenExpectations; the header and signature parts are
 * split off but never read. Each rejection throws a GoogleSignInException of kind invalidResponse
 * whose description names the failed check, so callers tell the failures apart only by their text.
 */
#include "services/signin/id_token.h"

#include "records/json.h"

#include <QByteArray>

namespace noonstride {

namespace {

GoogleSignInException invalidToken(const QString &why)
{
    return GoogleSignInException(GoogleSignInErrorKind::invalidResponse,
                                 QStringLiteral("The Google ID token was not accepted: %1").arg(why));
}

Json decodePayload(const QString &idToken)
{
    // A JWT is "header.payload.signature", so exactly three parts are required; an empty payload
    // is rejected here rather than decoded to nothing.
    const QStringList parts = idToken.split(u'.');
    if (parts.size() != 3 || parts[1].isEmpty()) {
        throw invalidToken(QStringLiteral("it is not a JSON Web Token."));
    }
    // AbortOnBase64DecodingErrors makes a stray character fail the decode instead of being
    // skipped, which would otherwise yield claims from altered bytes.
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw invalidToken(QStringLiteral("its claims are not base64url."));
    }
    Json claims =
        parseReceivedJson(std::string_view(decoded.decoded.constData(), std::size_t(decoded.decoded.size())));
    if (!claims.is_object()) {
        throw invalidToken(QStringLiteral("its claims are not a JSON object."));
    }
    return claims;
}

// Gives none both for a missing claim and for one of another JSON type, so a numeric "sub" counts
// as absent.
std::optional<QString> stringClaim(const Json &claims, const char *name)
{
    const auto it = claims.find(name);
    if (it == claims.end() || !it->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

// "aud" may be a single string or an array. For example aud ["app","other"] with azp "app" and
// clientId "app" matches, but the same array with no azp does not; a one-element array needs no
// azp.
bool audienceMatches(const Json &claims, const QString &clientId)
{
    const auto it = claims.find("aud");
    if (it == claims.end()) {
        return false;
    }
    const std::string expected = clientId.toStdString();
    if (it->is_string()) {
        return it->get<std::string>() == expected;
    }
    if (!it->is_array()) {
        return false;
    }
    bool found = false;
    for (const Json &audience : *it) {
        found = found || (audience.is_string() && audience.get<std::string>() == expected);
    }
    // With several audiences the token must have been issued to this client ("azp").
    return found && (it->size() == 1 || stringClaim(claims, "azp") == clientId);
}

} // namespace

QStringList googleIssuers()
{
    return {QStringLiteral("https://accounts.google.com"), QStringLiteral("accounts.google.com")};
}

GoogleAccount accountFromIdToken(const QString &idToken, const IdTokenExpectations &expected)
{
    const Json claims = decodePayload(idToken);
    // An empty client ID is refused up front, so a token is never accepted merely because its
    // audience is also empty.
    if (expected.clientId.isEmpty() || !audienceMatches(claims, expected.clientId)) {
        throw invalidToken(QStringLiteral("it was issued for another client."));
    }
    const auto issuer = stringClaim(claims, "iss");
    if (!issuer || !expected.issuers.contains(*issuer)) {
        throw invalidToken(QStringLiteral("it comes from an unexpected issuer."));
    }
    const auto expiry = claims.find("exp");
    // The skew widens the window in the token's favour. With exp 1000 and skew 300, now 1299
    // passes (1300 is not below 1299) but now 1301 fails.
    if (expiry == claims.end() || !expiry->is_number() ||
        expiry->get<double>() + static_cast<double>(expected.clockSkewSeconds) <
            static_cast<double>(expected.nowSecondsSinceEpoch)) {
        throw invalidToken(QStringLiteral("it has expired."));
    }
    const auto subject = stringClaim(claims, "sub");
    if (!subject || subject->isEmpty()) {
        throw invalidToken(QStringLiteral("it names no account."));
    }
    // A missing email becomes an empty string, while the display name stays optional; the raw
    // token is kept so it can be passed on later.
    return GoogleAccount{
        .id = *subject,
        .email = stringClaim(claims, "email").value_or(QString()),
        .displayName = stringClaim(claims, "name"),
        .idToken = idToken,
    };
}

} // namespace noonstride
