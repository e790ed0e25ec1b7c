#pragma once

#include "records/json.h"

#include <QAbstractHttpServer>
#include <QHttpServerResponder>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <deque>
#include <utility>

namespace noonstride::testing {

// An OpenID Connect provider on 127.0.0.1 that behaves like Google for a desktop client: an
// authorization endpoint that answers like a consenting user by redirecting to the loopback address,
// a token endpoint (authorization code with PKCE, refresh), and a revocation endpoint. It checks what a
// real provider checks (PKCE verifier, redirect URI, client id and secret, at the revocation endpoint
// too as RFC 7009 asks) and records every request.
class FakeIdentityProvider : public QAbstractHttpServer
{
public:
    enum class Consent
    {
        granted,
        denied,
        wrongState
    };

    struct Account
    {
        QString subject = QStringLiteral("108234567890");
        QString email = QStringLiteral("hanako@example.com");
        std::optional<QString> name = QStringLiteral("Hanako Yamada");
    };

    FakeIdentityProvider(QString clientId, QString clientSecret);

    // Listens on a free port of 127.0.0.1.
    void start();
    QUrl authorizationEndpoint() const;
    QUrl tokenEndpoint() const;
    QUrl revocationEndpoint() const;
    // The configuration lines that point the client at this provider.
    QString configLines() const;

    // Switches.
    Consent consent = Consent::granted;
    bool refuseRefresh = false;     // answer every refresh with invalid_grant
    bool issueRefreshTokens = true; // include a refresh token in the code exchange
    Account account;
    Json extraClaims = Json::object(); // merged into every ID token's claims (overrides included)
    QString issuer = QStringLiteral("https://accounts.google.com"); // "iss" of the ID tokens
    bool holdRevocations = false; // revocation requests wait for releaseRevocations()

    // Records.
    QList<QUrlQuery> authorizationRequests;
    QList<QUrlQuery> tokenRequests;
    QList<QUrlQuery> revocationRequests;
    QStringList issuedIdTokens;
    // Refresh tokens that are currently valid.
    QSet<QString> liveRefreshTokens;

    // Answers the held revocation requests.
    void releaseRevocations();

    // An unsigned JWT-shaped token (header.payload.signature, base64url) with these claims.
    static QString makeIdToken(const Json &claims);
    QString idTokenFor(const Account &who) const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct PendingCode
    {
        QString challenge;
        QString redirectUri;
    };

    void authorize(const QHttpServerRequest &request, QTcpSocket *socket);
    void token(const QHttpServerRequest &request, QTcpSocket *socket);
    void revoke(const QHttpServerRequest &request, QTcpSocket *socket);
    void answerRevocation(QHttpServerResponder &responder, const QUrlQuery &form);
    static void replyJson(const QHttpServerRequest &request, QTcpSocket *socket, int status,
                          const Json &body);

    QString m_clientId;
    QString m_clientSecret;
    quint16 m_port = 0;
    int m_issued = 0;
    QMap<QString, PendingCode> m_codes;
    std::deque<std::pair<QHttpServerResponder, QUrlQuery>> m_heldRevocations;
};

} // namespace noonstride::testing
