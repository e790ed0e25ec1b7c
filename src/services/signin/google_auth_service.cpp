/*
 * Carries a Google sign-in through to the application's backend. initialize loads the local
 * configuration, subscribes once to the sign-in client's signedIn, signedOut and
 * authenticationFailed signals, initializes the client and tries a silent sign-in. Each signedIn
 * starts an unawaited POST of the account's ID token to the backend, and only a 200 reply holding
 * a readable JSON object sets the current user. The public operations catch their failures and
 * turn them into the error message, and each change of state emits changed. After every await, a
 * QPointer to the service is checked so that a service destroyed while a coroutine was suspended
 * is never touched.
 */
#include "services/signin/google_auth_service.h"

#include "records/errors.h"
#include "records/json.h"
#include "services/http/http_client.h"
#include "services/signin/transport_security.h"

#include <QNetworkAccessManager>
#include <QPointer>

namespace noonstride {

namespace {

// The reply is a small JSON object; a session token and a user take a few kilobytes.
constexpr qint64 maxExchangeReplyBytes = 256 * 1024;

// Raised for a reply that cannot be read; its text follows "Backend sign-in failed: ".
class UnreadableReply : public Failure
{
public:
    using Failure::Failure;
};

// The reply body as text: by the charset it declares, UTF-8 (JSON's own) when it declares none.
std::string replyText(const HttpResponse &response)
{
    // A declared charset is decoded by response.text(); otherwise the body is decoded as
    // application/json. Either kind of decoding failure arrives as an HttpTextFailure and is
    // rewrapped, so exchangeWithBackend reports it after its "Backend sign-in failed: " prefix.
    try {
        if (parseMediaType(response.contentType).charset) {
            return response.text().toStdString();
        }
        return decodeHttpText(response.body, "application/json").toStdString();
    } catch (const HttpTextFailure &failure) {
        throw UnreadableReply(QStringLiteral("the reply is %1.").arg(failure.message()));
    }
}

// A missing or null "user" leaves an empty object, so the email falls back to the Google account's
// email. The display name always comes from the Google account.
AuthenticatedUser userFromReply(const std::string &body, const GoogleAccount &account)
{
    const Json reply = parseReceivedJson(body);
    if (!reply.is_object()) {
        throw UnreadableReply(QStringLiteral("the reply is not a JSON object."));
    }
    // "user"."id" and "sessionToken" are part of the reply too, but nothing in this application uses
    // them: no later request carries a session token.
    Json user = Json::object();
    if (const auto it = reply.find("user"); it != reply.end() && !it->is_null()) {
        if (!it->is_object()) {
            throw UnreadableReply(QStringLiteral("the reply's \"user\" is not an object."));
        }
        user = *it;
    }
    QString email = account.email;
    if (const auto it = user.find("email"); it != user.end() && !it->is_null()) {
        // A non-string email is taken as its JSON text, so 42 becomes "42" and true becomes
        // "true".
        email = QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
    }
    return AuthenticatedUser{.email = email, .displayName = account.displayName};
}

} // namespace

// Delegates with default Options, which gives a 15-second exchange deadline.
GoogleAuthService::GoogleAuthService(LocalConfigService &configService, GoogleSignInClient &googleSignIn,
                                     QNetworkAccessManager &network, QObject *parent)
    : GoogleAuthService(configService, googleSignIn, network, Options(), parent)
{
}

GoogleAuthService::GoogleAuthService(LocalConfigService &configService, GoogleSignInClient &googleSignIn,
                                     QNetworkAccessManager &network, Options options, QObject *parent)
    : QObject(parent), m_configService(configService), m_googleSignIn(googleSignIn), m_network(network),
      m_options(options)
{
}

// The four kinds with fixed text ignore any description. Any other kind shows its description or,
// without one, the kind's name. For example, networkError with no description gives "Google
// sign-in failed: networkError".
QString GoogleAuthService::messageFor(const GoogleSignInException &failure)
{
    switch (failure.kind()) {
    case GoogleSignInErrorKind::canceled:
        return QStringLiteral("Google sign-in was canceled.");
    case GoogleSignInErrorKind::clientConfigurationError:
        return QStringLiteral("Google sign-in client configuration is invalid.");
    case GoogleSignInErrorKind::providerConfigurationError:
        return QStringLiteral("Google sign-in provider configuration is invalid.");
    case GoogleSignInErrorKind::uiUnavailable:
        return QStringLiteral("Google sign-in UI is unavailable on this device.");
    default:
        break;
    }
    return QStringLiteral("Google sign-in failed: ") +
           failure.description().value_or(googleSignInErrorKindName(failure.kind()));
}

QCoro::Task<> GoogleAuthService::initialize()
{
    // The QPointer becomes null if the service is destroyed while this coroutine is suspended.
    // Each resumption checks it before any member is written.
    QPointer<GoogleAuthService> self(this);
    // The busy state is published and the old error cleared before the first await, so observers
    // see the load in progress.
    m_isInitializing = true;
    m_errorMessage.reset();
    notify();
    try {
        const LocalConfig config = co_await m_configService.load();
        if (!self) {
            co_return;
        }
        m_apiBaseUrl = config.apiBaseUrl;
        // Only the macOS client id from the configuration is used, with no server client id. When
        // that id is empty, the error message is set instead of calling the client, and
        // m_isInitializing still becomes false below.
        const GoogleSignInConfiguration signInConfiguration{
            .clientId = config.googleMacosClientId,
            .serverClientId = std::nullopt,
        };
        if (!signInConfiguration.isConfigured()) {
            m_errorMessage = QStringLiteral("Google client ID is not configured for this platform.");
        } else {
            // The connection is made only once. A repeated initialize reuses the existing
            // subscription, so each signal reaches its handler a single time.
            if (!m_authSubscription) {
                m_authSubscription = Subscription{
                    .signedIn = connect(&m_googleSignIn, &GoogleSignInClient::signedIn, this,
                                        &GoogleAuthService::onSignedIn),
                    .signedOut = connect(&m_googleSignIn, &GoogleSignInClient::signedOut, this,
                                         &GoogleAuthService::onSignedOut),
                    .failed = connect(&m_googleSignIn, &GoogleSignInClient::authenticationFailed, this,
                                      &GoogleAuthService::onAuthenticationFailed),
                };
            }
            co_await m_googleSignIn.initialize(signInConfiguration.clientId,
                                               signInConfiguration.serverClientId);
            if (!self) {
                co_return;
            }
            // If the silent attempt signs someone in, the client's signedIn signal reaches
            // onSignedIn, which starts the backend exchange.
            co_await m_googleSignIn.attemptLightweightAuthentication();
        }
    } catch (const std::exception &error) {
        // A failure of the load, the client's initialize or the silent attempt becomes the
        // message, and the busy flag is still cleared after the catch.
        if (self) {
            m_errorMessage = QStringLiteral("Google sign-in initialization failed: ") + failureText(error);
        }
    }
    if (!self) {
        co_return;
    }
    m_isInitializing = false;
    notify();
}

QCoro::Task<> GoogleAuthService::signIn()
{
    QPointer<GoogleAuthService> self(this);
    m_isSigningIn = true;
    m_errorMessage.reset();
    notify();
    // The failure is held in a local so that no member is written before the self check.
    std::optional<QString> failure;
    try {
        // The returned account is not used here. m_currentUser is set only by exchangeWithBackend,
        // which onSignedIn starts.
        co_await m_googleSignIn.authenticate();
    } catch (const GoogleSignInException &error) {
        failure = messageFor(error);
    } catch (const std::exception &error) {
        failure = QStringLiteral("Google sign-in failed: ") + failureText(error);
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        m_errorMessage = failure;
    }
    m_isSigningIn = false;
    notify();
}

// No busy flag is set for sign-out. The user is cleared only when the client's signOut succeeds;
// on a failure the user stays signed in and the message is shown.
QCoro::Task<> GoogleAuthService::signOut()
{
    QPointer<GoogleAuthService> self(this);
    m_errorMessage.reset();
    notify();
    std::optional<QString> failure;
    try {
        co_await m_googleSignIn.signOut();
    } catch (const GoogleSignInException &error) {
        failure = messageFor(error);
    } catch (const std::exception &error) {
        failure = QStringLiteral("Sign-out failed: ") + failureText(error);
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        m_errorMessage = failure;
    } else {
        m_currentUser.reset();
    }
    notify();
}

// The subscription is reset, so a later initialize connects to the client again. Disconnecting
// changed drops every receiver of that signal.
void GoogleAuthService::dispose()
{
    if (m_authSubscription) {
        disconnect(m_authSubscription->signedIn);
        disconnect(m_authSubscription->signedOut);
        disconnect(m_authSubscription->failed);
        m_authSubscription.reset();
    }
    disconnect(this, &GoogleAuthService::changed, nullptr, nullptr);
}

void GoogleAuthService::onSignedIn(const GoogleAccount &account)
{
    // Not awaited: the exchange notifies when it ends, and the client's operation goes on meanwhile.
    QCoro::Task<> exchange = exchangeWithBackend(account);
    Q_UNUSED(exchange);
}

void GoogleAuthService::onSignedOut()
{
    m_currentUser.reset();
    m_errorMessage.reset();
    notify();
}

// A null exception_ptr is ignored without emitting changed. Otherwise only the message changes,
// and the current user is kept.
void GoogleAuthService::onAuthenticationFailed(const std::exception_ptr &error)
{
    if (!error) {
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const GoogleSignInException &failure) {
        m_errorMessage = messageFor(failure);
    } catch (const std::exception &failure) {
        m_errorMessage = QStringLiteral("Google sign-in error: ") + failureText(failure);
    } catch (...) {
        m_errorMessage = QStringLiteral("Google sign-in error: unknown error");
    }
    notify();
}

// Unlike a transport failure, this path also signs the user out of the service.
void GoogleAuthService::failExchange(const QString &message)
{
    m_errorMessage = message;
    m_currentUser.reset();
    notify();
}

QCoro::Task<> GoogleAuthService::exchangeWithBackend(GoogleAccount account)
{
    // An absent and an empty ID token are both refused before any request is made.
    if (!account.idToken || account.idToken->isEmpty()) {
        failExchange(QStringLiteral("Google ID token could not be obtained."));
        co_return;
    }
    if (m_apiBaseUrl.isEmpty()) {
        failExchange(QStringLiteral("API base URL is not configured."));
        co_return;
    }
    // Plain concatenation: a base URL ending in "/" gives "//auth/google" here. (Qt's HTTP client then
    // normalises the path segments, so on the wire the request line reads "/auth/google".)
    const QUrl url(m_apiBaseUrl + QString::fromLatin1(authPath));
    // The ID token is a bearer credential: never in clear text over the network.
    if (!isSecureOrLoopbackUrl(url)) {
        // The URL is refused when isSecureOrLoopbackUrl rejects it, so the token is never sent.
        failExchange(QStringLiteral("API base URL must use HTTPS."));
        co_return;
    }

    // The body is the JSON object {"idToken": "<token>"}.
    Json body = Json::object();
    body["idToken"] = account.idToken->toStdString();
    // Only the backend's own answer counts: a redirect is a status other than 200, not a detour.
    const HttpLimits limits{
        // Long enough for a slow backend, short enough that a dead or dripping one ends in a message.
        .deadline = m_options.exchangeDeadline,
        .maxBodyBytes = maxExchangeReplyBytes,
        .redirects = RedirectPolicy::none,
    };

    // The guard is taken just before the POST, whose await may outlive the service.
    QPointer<GoogleAuthService> self(this);
    HttpResponse response;
    std::optional<QString> transportFailure;
    try {
        response = co_await HttpClient(m_network).post(url, QByteArrayLiteral("application/json"),
                                                       QByteArray::fromStdString(body.dump()), limits);
    } catch (const HttpFailure &failure) {
        // Only HttpFailure is caught here. Any other exception from the post leaves this
        // coroutine, and the discarded task started in onSignedIn does not handle it.
        transportFailure = failure.message();
    }
    if (!self) {
        co_return;
    }
    if (transportFailure) {
        // No connection or no answer in time: say so, but keep a user who is already signed in.
        m_errorMessage = QStringLiteral("Backend sign-in failed: ") + *transportFailure;
        notify();
        co_return;
    }
    // Any status other than 200 signs the user out of the service, including 3xx, since redirects
    // are not followed. The message holds just the number, for example "Backend sign-in failed:
    // 401".
    if (response.statusCode != 200) {
        failExchange(QStringLiteral("Backend sign-in failed: ") + QString::number(response.statusCode));
        co_return;
    }
    try {
        // An unreadable reply sets the message but leaves m_currentUser as it was, so an earlier
        // user stays signed in.
        m_currentUser = userFromReply(replyText(response), account);
        m_errorMessage.reset();
    } catch (const std::exception &error) {
        m_errorMessage = QStringLiteral("Backend sign-in failed: ") + failureText(error);
    }
    notify();
}

} // namespace noonstride
