#pragma once

#include "services/config/local_config_service.h"
#include "services/signin/google_sign_in_client.h"
#include "services/signin/id_token.h"
#include "services/signin/secret_store.h"

#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace noonstride {

// Settings of the desktop OAuth client beyond its client id, read from the configuration files.
struct DesktopGoogleSignInSettings
{
    static constexpr const char *clientSecretKey = "GOOGLE_DESKTOP_CLIENT_SECRET";
    static constexpr const char *authorizationEndpointKey = "GOOGLE_AUTHORIZATION_ENDPOINT";
    static constexpr const char *tokenEndpointKey = "GOOGLE_TOKEN_ENDPOINT";
    static constexpr const char *revocationEndpointKey = "GOOGLE_REVOCATION_ENDPOINT";
    static constexpr const char *issuerKey = "GOOGLE_ISSUER";

    // Google's desktop clients send their secret to the token endpoint; Google does not treat it as
    // confidential for installed apps, so it may ship with the configuration.
    QString clientSecret;
    QUrl authorizationEndpoint{QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")};
    QUrl tokenEndpoint{QStringLiteral("https://oauth2.googleapis.com/token")};
    QUrl revocationEndpoint{QStringLiteral("https://oauth2.googleapis.com/revoke")};
    // The "iss" an ID token must carry: Google's two names unless the configuration names the provider's
    // own (a comma-separated list), as any OpenID Connect provider other than Google needs.
    QStringList issuers = googleIssuers();

    // Empty or absent keys keep Google's endpoints and issuers. Fails with a GoogleSignInException of kind
    // providerConfigurationError for an endpoint that is not an absolute HTTPS (or loopback HTTP) URL.
    static DesktopGoogleSignInSettings fromValues(const ConfigValues &values);
};

// What the desktop sign-in client leaves to its creator; the defaults suit the application.
struct DesktopGoogleSignInOptions
{
    // Opens a URL in the system browser; false when that is impossible.
    using OpenUrl = std::function<bool(const QUrl &url)>;

    // Defaults to QDesktopServices::openUrl.
    OpenUrl openUrl;
    // How long the interactive sign-in waits for the browser's answer before it ends as canceled.
    std::chrono::milliseconds answerTimeout = std::chrono::minutes(5);
    // Deadline of each request to the provider: its whole reply must have arrived by then.
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(15);
};

// The Google Sign-In client of the desktop: OAuth 2.0 authorization code flow with OpenID Connect for
// an installed app (RFC 8252). The system browser shows Google's consent page, which redirects to a
// one-shot listener on http://127.0.0.1:<port>/; PKCE (S256) and a 256-bit `state` bind the answer to
// the request. The refresh token is kept in the SecretStore only, so that the next start can restore the
// sign-in silently; without a usable store the sign-in lasts for this run.
//
// Written directly on QTcpServer and QNetworkAccessManager rather than on QtNetworkAuth 6.4: that
// version lacks PKCE, listens on every interface, makes a weak `state`, may double-encode the code, has
// no ID token accessor, needs its callback server for a refresh and swallows token-endpoint errors, so a
// refused refresh (invalid_grant, which must drop the stored token) never reaches the caller. Mending
// all of that leaves little of the library, while the direct flow is short and fully testable.
//
// The source is a little over the house's usual length: the flow's steps (authorize, exchange, refresh,
// revoke) share the request state and the token-endpoint reading, and read best in order in one file; the
// listener, the redirect parsing and the ID token reading are files of their own.
class DesktopGoogleSignInClient : public GoogleSignInClient
{
    Q_OBJECT

public:
    using OpenUrl = DesktopGoogleSignInOptions::OpenUrl;
    using Options = DesktopGoogleSignInOptions;

    static constexpr const char *scopes = "openid email profile";

    DesktopGoogleSignInClient(LocalConfigService &configService, SecretStore &secretStore,
                              QNetworkAccessManager &network, Options options = {},
                              QObject *parent = nullptr);

    QCoro::Task<> initialize(std::optional<QString> clientId, std::optional<QString> serverClientId) override;
    QCoro::Task<> attemptLightweightAuthentication() override;
    QCoro::Task<GoogleAccount> authenticate() override;
    QCoro::Task<> signOut() override;

    bool isInitialized() const { return m_clientId.has_value(); }
    // The key under which the refresh token of the initialised client is kept.
    QString refreshTokenKey() const;

signals:
    // The background revocation after a sign-out has ended: `revoked` is true only when the provider
    // confirmed it (RFC 7009: status 200). A refused or failed revocation leaves the token valid at the
    // provider; the sign-out on this machine has happened either way.
    void revocationEnded(bool revoked);

private:
    struct ProviderReply;

    QCoro::Task<GoogleAccount> runAuthorizationCodeFlow();
    QCoro::Task<ProviderReply> postForm(QUrl endpoint, QList<std::pair<QString, QString>> form);
    void revokeInBackground(QString token);
    QList<std::pair<QString, QString>> clientCredentials() const;
    GoogleAccount accountFrom(const QString &idToken) const;
    QCoro::Task<> rememberRefreshToken(QString refreshToken);

    LocalConfigService &m_configService;
    SecretStore &m_secretStore;
    QNetworkAccessManager &m_network;
    Options m_options;

    std::optional<QString> m_clientId;
    DesktopGoogleSignInSettings m_settings;
    // The tokens of this run's session, kept to revoke them at sign-out.
    QString m_refreshToken;
    QString m_accessToken;
};

} // namespace noonstride
