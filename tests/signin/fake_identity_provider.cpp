/*
 * Runs a loopback OpenID Connect provider for sign-in tests. handleRequest sends GET on the
 * authorization path to authorize, POST on the token path to token, and POST on the revocation
 * path to revoke; any other request falls through to missingHandler's 404. authorize records the
 * query and, depending on the consent switch, redirects to the caller's redirect_uri with either a
 * numbered code or an access_denied error; the code's PKCE challenge and redirect URI are kept in
 * m_codes. token uses that code once, checks the verifier and the redirect URI, and numbers its
 * tokens from the same m_issued counter. Refresh tokens stay in liveRefreshTokens until a
 * revocation removes them; revocations can be parked and answered later by releaseRevocations.
 */
#include "fake_identity_provider.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>

namespace noonstride::testing {

namespace {

// Base64url without padding, the form JWT segments use: one byte 'a' becomes "YQ" rather than
// "YQ==".
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Fully percent-decodes the value, so "a%2Fb" comes back as "a/b"; a key that is absent yields an
// empty string, which then fails the equality checks below.
QString value(const QUrlQuery &query, const char *key)
{
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

} // namespace

FakeIdentityProvider::FakeIdentityProvider(QString clientId, QString clientSecret)
    : m_clientId(std::move(clientId)), m_clientSecret(std::move(clientSecret))
{
}

// Port 0 lets the system pick a free port, and listen returns the one it chose. Call this before
// reading the endpoint URLs or configLines, because they all embed m_port.
void FakeIdentityProvider::start()
{
    m_port = listen(QHostAddress(QHostAddress::LocalHost), 0);
}

// The path must match the one handleRequest routes to authorize; otherwise the request falls
// through to missingHandler.
QUrl FakeIdentityProvider::authorizationEndpoint() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/o/oauth2/v2/auth").arg(m_port));
}

QUrl FakeIdentityProvider::tokenEndpoint() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/token").arg(m_port));
}

QUrl FakeIdentityProvider::revocationEndpoint() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/revoke").arg(m_port));
}

// Points the client under test at this server's three endpoints and gives it the client secret,
// one KEY=value line each, each ending in a newline.
QString FakeIdentityProvider::configLines() const
{
    return QStringLiteral("GOOGLE_DESKTOP_CLIENT_SECRET=%1\nGOOGLE_AUTHORIZATION_ENDPOINT=%2\n"
                          "GOOGLE_TOKEN_ENDPOINT=%3\nGOOGLE_REVOCATION_ENDPOINT=%4\n")
        .arg(m_clientSecret, authorizationEndpoint().toString(), tokenEndpoint().toString(),
             revocationEndpoint().toString());
}

// The header and the third segment are fixed, so tokens differ only in their payload segment,
// which holds the compact JSON dump of the claims.
QString FakeIdentityProvider::makeIdToken(const Json &claims)
{
    const QByteArray header = base64Url(R"({"alg":"RS256","typ":"JWT"})");
    const QByteArray payload = base64Url(QByteArray::fromStdString(claims.dump()));
    return QString::fromLatin1(header + '.' + payload + '.' + base64Url("not-a-real-signature"));
}

QString FakeIdentityProvider::idTokenFor(const Account &who) const
{
    // The token is issued now and expires one hour later: for now = 1000 the claims carry iat 1000
    // and exp 4600.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Json claims = {
        {"iss", issuer.toStdString()},
        {"azp", m_clientId.toStdString()},
        {"aud", m_clientId.toStdString()},
        {"sub", who.subject.toStdString()},
        {"email", who.email.toStdString()},
        {"email_verified", true},
        {"iat", now},
        {"exp", now + 3600},
    };
    // The "name" claim appears only when the account has a name, so setting name to nullopt
    // produces a token without it.
    if (who.name) {
        claims["name"] = who.name->toStdString();
    }
    // Extra claims are applied last, so a key such as "aud" or "exp" given there replaces the
    // value computed above.
    for (const auto &[key, claim] : extraClaims.items()) {
        claims[key] = claim;
    }
    const QString token = makeIdToken(claims);
    // Each token handed out is recorded, which lets tests compare what the backend received
    // against issuedIdTokens.last().
    const_cast<FakeIdentityProvider *>(this)->issuedIdTokens.append(token);
    return token;
}

// Every answer closes its connection: QtHttpServer 6.4 now and then hands a request that arrived on a
// kept-alive connection to the handler a second time.
bool FakeIdentityProvider::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Routing needs both the path and the method to match; a GET to /token, for example, returns
    // false.
    const QString path = request.url().path();
    if (path == QLatin1String("/o/oauth2/v2/auth") && request.method() == QHttpServerRequest::Method::Get) {
        authorize(request, socket);
    } else if (path == QLatin1String("/token") && request.method() == QHttpServerRequest::Method::Post) {
        token(request, socket);
    } else if (path == QLatin1String("/revoke") && request.method() == QHttpServerRequest::Method::Post) {
        revoke(request, socket);
    } else {
        // Returning false leaves the request to missingHandler, which answers 404.
        return false;
    }
    return true;
}

void FakeIdentityProvider::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

void FakeIdentityProvider::authorize(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QUrlQuery query = request.query();
    // The query is recorded before consent is decided, so denied requests show up as well.
    authorizationRequests.append(query);
    const QString redirectUri = value(query, "redirect_uri");
    QUrlQuery answer;
    // wrongState still issues a working code and changes only the echoed state, so the client can
    // reject the answer on the state check alone.
    switch (consent) {
    case Consent::granted:
    case Consent::wrongState: {
        // The pre-increment makes the first code end in 1. The same counter later numbers the
        // access and refresh tokens, read at exchange time, so an authorize that happens between
        // two exchanges shifts those numbers.
        const QString code = QStringLiteral("4/code-%1").arg(++m_issued);
        // The challenge is stored exactly as sent; token compares it with the S256 form of the
        // verifier, so a challenge made with another method never matches.
        m_codes.insert(code,
                       PendingCode{.challenge = value(query, "code_challenge"), .redirectUri = redirectUri});
        // The code is percent-encoded first so that its slash travels as %2F inside the query
        // value; value() decodes it again at the token endpoint.
        answer.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(code)));
        break;
    }
    case Consent::denied:
        answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        break;
    }
    // The echoed state is percent-encoded so that characters such as & or = in it cannot split the
    // query; wrongState replaces it with a fixed value.
    answer.addQueryItem(QStringLiteral("state"),
                        consent == Consent::wrongState
                            ? QStringLiteral("forged-state")
                            : QString::fromLatin1(QUrl::toPercentEncoding(value(query, "state"))));
    QUrl location(redirectUri);
    location.setQuery(answer);
    // Answers 302 with an empty body. setQuery replaces any query the redirect URI already had
    // with code-or-error plus state.
    makeResponder(request, socket)
        .write(QByteArray(), {{"Location", location.toEncoded()}, {"Connection", "close"}},
               QHttpServerResponder::StatusCode::Found);
}

void FakeIdentityProvider::token(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // The body is parsed as a URL query, which is the form-urlencoded shape of token requests.
    const QUrlQuery form(QString::fromUtf8(request.body()));
    tokenRequests.append(form);
    // Refusals use the OAuth error shape: status 400 and a body like {"error":"invalid_grant"}.
    const auto refuse = [&](const char *error) { replyJson(request, socket, 400, {{"error", error}}); };
    // Client credentials are checked before the grant type, so a bad secret combined with an
    // unknown grant still yields invalid_client.
    if (value(form, "client_id") != m_clientId || value(form, "client_secret") != m_clientSecret) {
        refuse("invalid_client");
        return;
    }
    const QString grant = value(form, "grant_type");
    if (grant == QLatin1String("authorization_code")) {
        const QString code = value(form, "code");
        // An unknown or already-used code is refused here.
        if (!m_codes.contains(code)) {
            refuse("invalid_grant");
            return;
        }
        // take removes the code even when the checks below then fail, so the code is single use: a
        // second exchange with it gets invalid_grant.
        const PendingCode pending = m_codes.take(code);
        // PKCE S256: the SHA-256 of the verifier, base64url-encoded without padding, must equal
        // the challenge stored at authorization.
        const QByteArray verifierHash =
            QCryptographicHash::hash(value(form, "code_verifier").toLatin1(), QCryptographicHash::Sha256);
        if (QString::fromLatin1(base64Url(verifierHash)) != pending.challenge ||
            value(form, "redirect_uri") != pending.redirectUri) {
            refuse("invalid_grant");
            return;
        }
        // expires_in is 3599 seconds; the access token's number is m_issued as it stands at
        // exchange time.
        Json reply = {{"access_token", "ya29.access-" + std::to_string(m_issued)},
                      {"expires_in", 3599},
                      {"token_type", "Bearer"},
                      {"scope", "openid email profile"},
                      {"id_token", idTokenFor(account).toStdString()}};
        // Each refresh token issued is added to the live set, so refresh grants accept it until a
        // revocation removes it.
        if (issueRefreshTokens) {
            const QString refreshToken = QStringLiteral("1//refresh-%1").arg(m_issued);
            liveRefreshTokens.insert(refreshToken);
            reply["refresh_token"] = refreshToken.toStdString();
        }
        replyJson(request, socket, 200, reply);
    } else if (grant == QLatin1String("refresh_token")) {
        // refuseRefresh rejects even a live token. A successful refresh returns a fixed access
        // token and no new refresh token, so the old one stays valid.
        if (refuseRefresh || !liveRefreshTokens.contains(value(form, "refresh_token"))) {
            refuse("invalid_grant");
            return;
        }
        replyJson(request, socket, 200,
                  {{"access_token", "ya29.refreshed"},
                   {"expires_in", 3599},
                   {"token_type", "Bearer"},
                   {"id_token", idTokenFor(account).toStdString()}});
    } else {
        refuse("unsupported_grant_type");
    }
}

void FakeIdentityProvider::revoke(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QUrlQuery form(QString::fromUtf8(request.body()));
    revocationRequests.append(form);
    QHttpServerResponder responder = makeResponder(request, socket);
    // A held revocation is recorded, but liveRefreshTokens stays unchanged until
    // releaseRevocations answers it.
    if (holdRevocations) {
        m_heldRevocations.emplace_back(std::move(responder), form);
        return;
    }
    answerRevocation(responder, form);
}

// RFC 7009 2.1: a confidential client authenticates at the revocation endpoint as at the token endpoint;
// a refused request leaves the token valid.
void FakeIdentityProvider::answerRevocation(QHttpServerResponder &responder, const QUrlQuery &form)
{
    // Same reply shape as replyJson, but written through the given responder, because a held
    // request is answered later from the stored responder.
    const auto reply = [&](int status, const Json &body) {
        responder.write(QByteArray::fromStdString(body.dump()),
                        {{"Content-Type", "application/json"}, {"Connection", "close"}},
                        static_cast<QHttpServerResponder::StatusCode>(status));
    };
    if (value(form, "client_id") != m_clientId || value(form, "client_secret") != m_clientSecret) {
        reply(400, {{"error", "invalid_client"}});
        return;
    }
    // Removing a token that is not live does nothing, so revoking the same token twice answers 200
    // both times.
    liveRefreshTokens.remove(value(form, "token"));
    reply(200, Json::object());
}

void FakeIdentityProvider::releaseRevocations()
{
    // The switch is cleared first, so revocations that arrive afterwards are answered at once.
    holdRevocations = false;
    // Held requests are answered in arrival order. Each is answered before pop_front, because
    // answerRevocation works on a reference into the deque's front element.
    while (!m_heldRevocations.empty()) {
        answerRevocation(m_heldRevocations.front().first, m_heldRevocations.front().second);
        m_heldRevocations.pop_front();
    }
}

// Builds a fresh responder for the request and casts the int status to the responder's enum, so
// any number is sent as the status code.
void FakeIdentityProvider::replyJson(const QHttpServerRequest &request, QTcpSocket *socket, int status,
                                     const Json &body)
{
    makeResponder(request, socket)
        .write(QByteArray::fromStdString(body.dump()),
               {{"Content-Type", "application/json"}, {"Connection", "close"}},
               static_cast<QHttpServerResponder::StatusCode>(status));
}

} // namespace noonstride::testing
