/*
 * Signs a user in to Google on the desktop with the authorization-code flow with PKCE: the system
 * browser shows the consent page, a loopback receiver takes the redirect, and the code is
 * exchanged at the token endpoint. initialize must run first, because it loads the endpoint and
 * issuer settings and sets the client id that later calls dereference or check. authenticate,
 * attemptLightweightAuthentication and signOut share the in-memory access and refresh tokens, and
 * the refresh token is kept in the secret store under a key derived from the client id. Token
 * requests go through postForm, which reports transport failures as a reply without a status
 * instead of throwing. Revocation runs detached and reports through revocationEnded.
 */
#include "services/signin/desktop_google_sign_in_client.h"

#include "records/json.h"
#include "services/http/http_client.h"
#include "services/signin/id_token.h"
#include "services/signin/loopback_redirect_receiver.h"
#include "services/signin/transport_security.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <array>

namespace noonstride {

namespace {

using Kind = GoogleSignInErrorKind;

const QString browserPageTitle = QStringLiteral("Noonstride");

// A token endpoint's answer is a small JSON object (tokens of a few kilobytes at most).
constexpr qint64 maxProviderReplyBytes = 256 * 1024;

// A false result makes the sign-in flow fail with uiUnavailable.
bool openInSystemBrowser(const QUrl &url)
{
    // QDesktopServices needs the GUI application; a console process has no browser to offer.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

// base64url text of `byteCount` bytes from the operating system's random source.
QString randomToken(qsizetype byteCount)
{
    // Each 32-bit word supplies four bytes, least significant byte first, and the last word is
    // only partly used when byteCount is not a multiple of 4. Example: 32 bytes take 8 words and
    // encode to 43 characters without padding.
    QByteArray bytes(byteCount, Qt::Uninitialized);
    for (qsizetype i = 0; i < byteCount; i += 4) {
        const quint32 word = QRandomGenerator::system()->generate();
        for (qsizetype j = 0; j < 4 && i + j < byteCount; ++j) {
            bytes[i + j] = static_cast<char>((word >> (8 * j)) & 0xFF);
        }
    }
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString pkceChallenge(const QString &verifier)
{
    // The verifier is base64url ASCII, so toLatin1 is exact. The 32-byte SHA-256 digest encodes to
    // 43 characters, matching the "S256" method sent with it.
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl endpointSetting(const ConfigValues &values, const char *key, const QUrl &fallback)
{
    // A blank or absent setting keeps the default. Otherwise the text must parse strictly as an
    // absolute URL that isSecureOrLoopbackUrl accepts, or the settings load fails with
    // providerConfigurationError naming the key.
    const QString text = values.value(QString::fromLatin1(key)).trimmed();
    if (text.isEmpty()) {
        return fallback;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || !isSecureOrLoopbackUrl(url)) {
        throw GoogleSignInException(Kind::providerConfigurationError,
                                    QStringLiteral("%1 must be an HTTPS URL.").arg(QString::fromLatin1(key)));
    }
    return url;
}

// "GOOGLE_ISSUER": one issuer or a comma-separated list; empty or absent keeps Google's.
QStringList issuersSetting(const ConfigValues &values, const char *key)
{
    // Order is kept and duplicates and blanks are dropped. Example: " a, b ,a," gives ["a", "b"],
    // and a value of only commas falls back to googleIssuers().
    QStringList issuers;
    const QStringList parts = values.value(QString::fromLatin1(key)).split(u',');
    for (const QString &part : parts) {
        const QString issuer = part.trimmed();
        if (!issuer.isEmpty() && !issuers.contains(issuer)) {
            issuers.append(issuer);
        }
    }
    return issuers.isEmpty() ? googleIssuers() : issuers;
}

// (Built by functions: GCC 12 refuses string literals in brace lists inside a coroutine's co_await.)
QByteArray formContentType()
{
    return QByteArrayLiteral("application/x-www-form-urlencoded");
}

HttpHeaders acceptJson()
{
    return {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
}

QByteArray formBody(const QList<std::pair<QString, QString>> &form)
{
    // Serves both token request bodies and the authorization query. Each name and value is
    // percent-encoded and the pairs are kept in order. Example: {"scope", "openid email"} gives
    // "scope=openid%20email".
    QByteArray body;
    for (const auto &[name, value] : form) {
        if (!body.isEmpty()) {
            body += '&';
        }
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

std::optional<QString> stringMember(const Json &object, const char *name)
{
    // A non-object body, including the discarded value postForm stores for undecodable text, has
    // no members. A non-string member also gives none, but an empty string is returned as it is.
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

// The kind of a refused authorization ("error" of the redirect, RFC 6749 4.1.2.1).
GoogleSignInException authorizationError(const QUrlQuery &answer)
{
    // Example: error "invalid_scope" with description "bad" gives clientConfigurationError with
    // "invalid_scope: bad". "access_denied" counts as the user cancelling and carries no text. Any
    // error not listed becomes unknownError.
    const QString error = answer.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    const QString description =
        answer.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
    if (error == QLatin1String("access_denied")) {
        return GoogleSignInException(Kind::canceled);
    }
    const QString text = description.isEmpty() ? error : error + QStringLiteral(": ") + description;
    static const std::array clientErrors = {QLatin1String("invalid_request"),
                                            QLatin1String("unauthorized_client"),
                                            QLatin1String("invalid_client"), QLatin1String("invalid_scope"),
                                            QLatin1String("unsupported_response_type")};
    for (const auto &clientError : clientErrors) {
        if (error == clientError) {
            return GoogleSignInException(Kind::clientConfigurationError, text);
        }
    }
    return GoogleSignInException(Kind::unknownError,
                                 QStringLiteral("Google refused the sign-in: %1").arg(text));
}

} // namespace

// A provider's answer: no status when the request failed in transport.
struct DesktopGoogleSignInClient::ProviderReply
{
    // Unset when the request failed in transport; transportError then holds the message.
    std::optional<int> status;
    // Holds a discarded value when the reply text could not be decoded.
    Json body;
    QString transportError;

    // Empty when the body has no string "error" member.
    QString error() const { return stringMember(body, "error").value_or(QString()); }
};

DesktopGoogleSignInSettings DesktopGoogleSignInSettings::fromValues(const ConfigValues &values)
{
    DesktopGoogleSignInSettings settings;
    // The client secret may stay empty; clientCredentials then omits it.
    settings.clientSecret = values.value(QString::fromLatin1(clientSecretKey)).trimmed();
    // Each endpoint is passed its default member value as the fallback, so blank settings leave
    // the built-in endpoints in place.
    settings.authorizationEndpoint =
        endpointSetting(values, authorizationEndpointKey, settings.authorizationEndpoint);
    settings.tokenEndpoint = endpointSetting(values, tokenEndpointKey, settings.tokenEndpoint);
    settings.revocationEndpoint = endpointSetting(values, revocationEndpointKey, settings.revocationEndpoint);
    settings.issuers = issuersSetting(values, issuerKey);
    return settings;
}

DesktopGoogleSignInClient::DesktopGoogleSignInClient(LocalConfigService &configService,
                                                     SecretStore &secretStore, QNetworkAccessManager &network,
                                                     Options options, QObject *parent)
    : GoogleSignInClient(parent), m_configService(configService), m_secretStore(secretStore),
      m_network(network), m_options(std::move(options))
{
    // An opener given in the options replaces the system browser.
    if (!m_options.openUrl) {
        m_options.openUrl = openInSystemBrowser;
    }
}

QString DesktopGoogleSignInClient::refreshTokenKey() const
{
    // A separate key for each client id keeps each client's stored token apart. Every caller
    // checks m_clientId before reaching this.
    return QStringLiteral("google_refresh_token/%1").arg(m_clientId.value_or(QString()));
}

QCoro::Task<> DesktopGoogleSignInClient::initialize(std::optional<QString> clientId,
                                                    std::optional<QString> serverClientId)
{
    // A desktop client has no server client id of its own to use; the backend checks the audience.
    Q_UNUSED(serverClientId);
    // A missing or blank id fails before any settings are loaded.
    if (!clientId || clientId->trimmed().isEmpty()) {
        throw GoogleSignInException(Kind::clientConfigurationError,
                                    QStringLiteral("The desktop client id is missing."));
    }
    const ConfigValues values = co_await m_configService.loadValues();
    // m_clientId is set only after the settings load and validate. If either throws, the client
    // stays as it was, and an uninitialized client keeps refusing to sign in.
    m_settings = DesktopGoogleSignInSettings::fromValues(values);
    m_clientId = clientId->trimmed();
}

QList<std::pair<QString, QString>> DesktopGoogleSignInClient::clientCredentials() const
{
    // Requires m_clientId to be set. The secret is appended only when one is configured.
    QList<std::pair<QString, QString>> credentials{{QStringLiteral("client_id"), *m_clientId}};
    if (!m_settings.clientSecret.isEmpty()) {
        credentials.append({QStringLiteral("client_secret"), m_settings.clientSecret});
    }
    return credentials;
}

GoogleAccount DesktopGoogleSignInClient::accountFrom(const QString &idToken) const
{
    // Checks the token against this client id, the configured issuers and the current time. Any
    // failure propagates to the caller.
    return accountFromIdToken(idToken, IdTokenExpectations{
                                           .clientId = *m_clientId,
                                           .issuers = m_settings.issuers,
                                           .nowSecondsSinceEpoch = QDateTime::currentSecsSinceEpoch(),
                                       });
}

QCoro::Task<DesktopGoogleSignInClient::ProviderReply>
DesktopGoogleSignInClient::postForm(QUrl endpoint, QList<std::pair<QString, QString>> form)
{
    // Credentials go to the configured endpoint only, never on to wherever a redirect points.
    const HttpLimits limits{
        .deadline = m_options.requestTimeout,
        .maxBodyBytes = maxProviderReplyBytes,
        .redirects = RedirectPolicy::none,
    };
    ProviderReply result;
    HttpResponse response;
    try {
        response = co_await HttpClient(m_network).post(endpoint, formContentType(), formBody(form), limits,
                                                       acceptJson());
    } catch (const HttpFailure &failure) {
        result.transportError = failure.message();
        co_return result;
    }
    // The status is recorded before the body is decoded, so a non-200 reply with undecodable text
    // still reports its status.
    result.status = response.statusCode;
    try {
        result.body = parseReceivedJson(response.text().toStdString());
    } catch (const HttpTextFailure &) {
        result.body = Json(Json::value_t::discarded);
    }
    co_return result;
}

QCoro::Task<> DesktopGoogleSignInClient::rememberRefreshToken(QString refreshToken)
{
    // The token is kept in memory before the write, so signOut can still revoke it even when the
    // keychain write fails.
    m_refreshToken = refreshToken;
    try {
        co_await m_secretStore.write(refreshTokenKey(), refreshToken);
    } catch (const std::exception &) {
        // Without a keychain the sign-in lasts for this run only; the token is never written elsewhere.
    }
}

QCoro::Task<GoogleAccount> DesktopGoogleSignInClient::authenticate()
{
    std::exception_ptr failure;
    try {
        // Success emits signedIn before the account is returned to the awaiting caller.
        const GoogleAccount account = co_await runAuthorizationCodeFlow();
        emit signedIn(account);
        co_return account;
    } catch (const GoogleSignInException &) {
        failure = std::current_exception();
    } catch (const std::exception &error) {
        // Any other std::exception is wrapped as unknownError, so authenticationFailed and the
        // caller always receive a GoogleSignInException.
        failure = std::make_exception_ptr(GoogleSignInException(Kind::unknownError, failureText(error)));
    }
    emit authenticationFailed(failure);
    // The exception emitted is the same one rethrown to the caller.
    std::rethrow_exception(failure);
}

QCoro::Task<GoogleAccount> DesktopGoogleSignInClient::runAuthorizationCodeFlow()
{
    if (!m_clientId) {
        throw GoogleSignInException(Kind::clientConfigurationError,
                                    QStringLiteral("The Google sign-in client is not initialized."));
    }
    // 32 random bytes give 43 characters for each value; the verifier stays here and only its
    // challenge goes to the browser.
    const QString codeVerifier = randomToken(32);
    const QString state = randomToken(32);

    LoopbackRedirectReceiver receiver;
    if (!receiver.listen()) {
        throw GoogleSignInException(Kind::networkError,
                                    QStringLiteral("No local port is free to receive the sign-in answer."));
    }
    const QString redirectUri = receiver.redirectUri();

    QUrl authorizationUrl = m_settings.authorizationEndpoint;
    const QByteArray request = formBody({
        {QStringLiteral("client_id"), *m_clientId},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QString::fromLatin1(scopes)},
        {QStringLiteral("code_challenge"), pkceChallenge(codeVerifier)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("state"), state},
    });
    const QString endpointQuery = authorizationUrl.query(QUrl::FullyEncoded);
    // An endpoint that already carries a query keeps it, and the sign-in parameters follow it
    // after '&'.
    authorizationUrl.setQuery(endpointQuery.isEmpty() ? QString::fromLatin1(request)
                                                      : endpointQuery + u'&' + QString::fromLatin1(request));

    if (!m_options.openUrl(authorizationUrl)) {
        throw GoogleSignInException(Kind::uiUnavailable,
                                    QStringLiteral("The system browser could not be opened."));
    }
    // No value means the timeout passed before a redirect arrived.
    const std::optional<QUrlQuery> answer = co_await receiver.waitForRedirect(m_options.answerTimeout);
    if (!answer) {
        throw GoogleSignInException(Kind::canceled,
                                    QStringLiteral("No answer came from the browser in time."));
    }
    // An answer without our state may be forged by another local program; its code is never used.
    if (answer->queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state) {
        receiver.answerBrowser(
            browserPageTitle,
            QStringLiteral("Sign-in was not completed. Please return to Noonstride and try again."));
        throw GoogleSignInException(Kind::invalidResponse,
                                    QStringLiteral("The sign-in answer does not belong to this sign-in."));
    }
    // The state is checked first, so an error reported by a foreign answer is never shown as this
    // sign-in's result.
    if (answer->hasQueryItem(QStringLiteral("error"))) {
        receiver.answerBrowser(
            browserPageTitle,
            QStringLiteral("Sign-in was not completed. You can close this tab and return to Noonstride."));
        throw authorizationError(*answer);
    }
    const QString code = answer->queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // The browser gets its page before the code is checked, so the tab is answered even when the
    // code turns out to be empty.
    receiver.answerBrowser(
        browserPageTitle,
        QStringLiteral("Sign-in received. You can close this tab and return to Noonstride."));
    receiver.close();
    if (code.isEmpty()) {
        throw GoogleSignInException(Kind::invalidResponse,
                                    QStringLiteral("The sign-in answer carries no code."));
    }

    QList<std::pair<QString, QString>> form{
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), code},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("code_verifier"), codeVerifier},
    };
    form.append(clientCredentials());
    const ProviderReply reply = co_await postForm(m_settings.tokenEndpoint, form);
    if (!reply.status) {
        throw GoogleSignInException(
            Kind::networkError, QStringLiteral("Google could not be reached: %1").arg(reply.transportError));
    }
    // Example: status 400 with error "invalid_grant" gives "Google refused the sign-in:
    // invalid_grant", while 503 with no error member gives "Google's token endpoint answered
    // 503.".
    if (*reply.status != 200) {
        const QString error = reply.error();
        if (error == QLatin1String("invalid_client") || error == QLatin1String("unauthorized_client")) {
            throw GoogleSignInException(Kind::clientConfigurationError, error);
        }
        throw GoogleSignInException(
            Kind::unknownError,
            error.isEmpty() ? QStringLiteral("Google's token endpoint answered %1.").arg(*reply.status)
                            : QStringLiteral("Google refused the sign-in: %1").arg(error));
    }
    const auto idToken = stringMember(reply.body, "id_token");
    if (!idToken) {
        throw GoogleSignInException(Kind::invalidResponse,
                                    QStringLiteral("Google's answer carries no ID token."));
    }
    // The ID token is validated before any token is kept, so a rejected answer leaves the previous
    // in-memory tokens untouched.
    const GoogleAccount account = accountFrom(*idToken);
    m_accessToken = stringMember(reply.body, "access_token").value_or(QString());
    // Cleared so that a reply without a refresh token does not leave an older one in memory for
    // signOut to revoke.
    m_refreshToken.clear();
    if (const auto refreshToken = stringMember(reply.body, "refresh_token");
        refreshToken && !refreshToken->isEmpty()) {
        co_await rememberRefreshToken(*refreshToken);
    }
    co_return account;
}

// Silent: every failure ends without a signal or exception, and only success emits signedIn.
QCoro::Task<> DesktopGoogleSignInClient::attemptLightweightAuthentication()
{
    if (!m_clientId) {
        co_return;
    }
    const QString key = refreshTokenKey();
    std::optional<QString> refreshToken;
    try {
        refreshToken = co_await m_secretStore.read(key);
    } catch (const std::exception &) {
        co_return; // no keychain: nothing was remembered
    }
    if (!refreshToken || refreshToken->isEmpty()) {
        co_return;
    }
    QList<std::pair<QString, QString>> form{
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), *refreshToken},
    };
    form.append(clientCredentials());
    // Example paths: no status keeps the stored token; a non-200 reply ends here, and only
    // "invalid_grant" also removes the stored token.
    const ProviderReply reply = co_await postForm(m_settings.tokenEndpoint, form);
    if (!reply.status) {
        co_return; // offline: keep the token for the next start
    }
    if (*reply.status != 200) {
        if (reply.error() == QLatin1String("invalid_grant")) {
            // Revoked or expired for good: forget it so that the next start does not try again.
            try {
                co_await m_secretStore.remove(key);
            } catch (const std::exception &) {
            }
        }
        co_return;
    }
    const auto idToken = stringMember(reply.body, "id_token");
    if (!idToken) {
        co_return;
    }
    GoogleAccount account;
    try {
        // A token that fails validation ends the attempt quietly.
        account = accountFrom(*idToken);
    } catch (const GoogleSignInException &) {
        co_return;
    }
    m_accessToken = stringMember(reply.body, "access_token").value_or(QString());
    // The stored token is kept in memory so signOut can revoke it. A rotated token replaces it and
    // is written back to the store.
    m_refreshToken = *refreshToken;
    if (const auto rotated = stringMember(reply.body, "refresh_token"); rotated && !rotated->isEmpty()) {
        co_await rememberRefreshToken(*rotated);
    }
    emit signedIn(account);
}

QCoro::Task<> DesktopGoogleSignInClient::signOut()
{
    // Forgotten here first: a program closed while the provider is still being asked must not sign the
    // user back in at its next start.
    QString token = m_refreshToken.isEmpty() ? m_accessToken : m_refreshToken;
    m_refreshToken.clear();
    m_accessToken.clear();
    if (m_clientId) {
        const QString key = refreshTokenKey();
        // With no token in memory, the stored refresh token is read so it can still be revoked.
        if (token.isEmpty()) {
            try {
                token = (co_await m_secretStore.read(key)).value_or(QString());
            } catch (const std::exception &) {
            }
        }
        try {
            co_await m_secretStore.remove(key);
        } catch (const std::exception &) {
        }
    }
    // Revocation needs both a client id, for the credentials, and a token. signedOut is emitted
    // before the revocation starts and does not wait for it.
    const bool revoke = m_clientId.has_value() && !token.isEmpty();
    emit signedOut();
    if (revoke) {
        revokeInBackground(token);
    }
}

namespace {

// RFC 7009: the client authenticates as it does at the token endpoint; status 200 means revoked.
QCoro::Task<bool> revokeToken(QPointer<QNetworkAccessManager> network, QUrl endpoint, QByteArray form,
                              HttpLimits limits)
{
    // The QPointer turns a manager destroyed before this runs into a false result instead of a
    // dangling reference.
    if (!network) {
        co_return false;
    }
    try {
        const HttpResponse response =
            co_await HttpClient(*network).post(endpoint, formContentType(), form, limits, acceptJson());
        // Any status other than 200 counts as not revoked, as does an HttpFailure.
        co_return response.statusCode == 200;
    } catch (const HttpFailure &) {
        co_return false;
    }
}

QCoro::Task<> reportRevocation(QPointer<DesktopGoogleSignInClient> client, QCoro::Task<bool> revocation)
{
    const bool revoked = co_await std::move(revocation);
    // The client may be destroyed while revocation runs; the signal is only emitted if it still
    // exists.
    if (client) {
        emit client->revocationEnded(revoked);
    }
}

} // namespace

void DesktopGoogleSignInClient::revokeInBackground(QString token)
{
    // The form and limits are built now from the client's current credentials, so the detached
    // request needs nothing more from the client.
    QList<std::pair<QString, QString>> form{{QStringLiteral("token"), token}};
    form.append(clientCredentials());
    const HttpLimits limits{
        .deadline = m_options.requestTimeout,
        .maxBodyBytes = maxProviderReplyBytes,
        .redirects = RedirectPolicy::none,
    };
    // Not awaited: it reports through revocationEnded, and nothing else depends on its answer.
    QCoro::Task<> report = reportRevocation(
        this, revokeToken(&m_network, m_settings.revocationEndpoint, formBody(form), limits));
    // report is kept only as a named variable. Q_UNUSED silences the unused-variable warning for
    // it.
    Q_UNUSED(report);
}

} // namespace noonstride
