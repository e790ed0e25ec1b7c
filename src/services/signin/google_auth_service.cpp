#include "services/signin/google_auth_service.h"

#include "records/json.h"
#include "services/signin/transport_security.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <qcoro/qcoronetworkreply.h>

namespace noonstride {

namespace {

// Long enough for a slow backend, short enough that a dead one ends in a message.
constexpr int exchangeTimeoutMs = 30'000;

QString textOf(const std::exception &error)
{
    if (const auto *failure = dynamic_cast<const Failure *>(&error)) {
        return failure->message();
    }
    return QString::fromUtf8(error.what());
}

// The reply body as UTF-8, decoded from the character set the reply declares (UTF-8 when none).
std::string bodyAsUtf8(QNetworkReply &reply)
{
    const QByteArray body = reply.readAll();
    const QString contentType = reply.header(QNetworkRequest::ContentTypeHeader).toString();
    static const QRegularExpression charsetPattern(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charsetPattern.match(contentType);
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid() && decoder.name() != QLatin1String("UTF-8")) {
            const QString text = decoder(body);
            return text.toStdString();
        }
    }
    return body.toStdString();
}

// Raised for a reply that cannot be read; its text follows "Backend sign-in failed: ".
class UnreadableReply : public Failure
{
public:
    using Failure::Failure;
};

AuthenticatedUser userFromReply(const std::string &body, const GoogleAccount &account)
{
    const Json reply = Json::parse(body, nullptr, false);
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
        email = QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
    }
    return AuthenticatedUser{.email = email, .displayName = account.displayName};
}

} // namespace

GoogleAuthService::GoogleAuthService(LocalConfigService &configService, GoogleSignInClient &googleSignIn,
                                     QNetworkAccessManager &network, QObject *parent)
    : QObject(parent), m_configService(configService), m_googleSignIn(googleSignIn), m_network(network)
{
}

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
    QPointer<GoogleAuthService> self(this);
    m_isInitializing = true;
    m_errorMessage.reset();
    notify();
    try {
        const LocalConfig config = co_await m_configService.load();
        if (!self) {
            co_return;
        }
        m_apiBaseUrl = config.apiBaseUrl;
        const GoogleSignInConfiguration signInConfiguration{
            .clientId = config.googleMacosClientId,
            .serverClientId = std::nullopt,
        };
        if (!signInConfiguration.isConfigured()) {
            m_errorMessage = QStringLiteral("Google client ID is not configured for this platform.");
        } else {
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
            co_await m_googleSignIn.attemptLightweightAuthentication();
        }
    } catch (const std::exception &error) {
        if (self) {
            m_errorMessage = QStringLiteral("Google sign-in initialization failed: ") + textOf(error);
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
    std::optional<QString> failure;
    try {
        co_await m_googleSignIn.authenticate();
    } catch (const GoogleSignInException &error) {
        failure = messageFor(error);
    } catch (const std::exception &error) {
        failure = QStringLiteral("Google sign-in failed: ") + textOf(error);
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
        failure = QStringLiteral("Sign-out failed: ") + textOf(error);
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
        m_errorMessage = QStringLiteral("Google sign-in error: ") + textOf(failure);
    } catch (...) {
        m_errorMessage = QStringLiteral("Google sign-in error: unknown error");
    }
    notify();
}

void GoogleAuthService::failExchange(const QString &message)
{
    m_errorMessage = message;
    m_currentUser.reset();
    notify();
}

QCoro::Task<> GoogleAuthService::exchangeWithBackend(GoogleAccount account)
{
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
        failExchange(QStringLiteral("API base URL must use HTTPS."));
        co_return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Only the backend's own answer counts: a redirect is a status other than 200, not a detour.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(exchangeTimeoutMs);
    Json body = Json::object();
    body["idToken"] = account.idToken->toStdString();

    QPointer<GoogleAuthService> self(this);
    QNetworkReply *reply = m_network.post(request, QByteArray::fromStdString(body.dump()));
    co_await reply;
    reply->deleteLater();
    if (!self) {
        co_return;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No connection or no answer in time: say so, but keep a user who is already signed in.
        m_errorMessage = QStringLiteral("Backend sign-in failed: ") + reply->errorString();
        notify();
        co_return;
    }
    if (status.toInt() != 200) {
        failExchange(QStringLiteral("Backend sign-in failed: ") + QString::number(status.toInt()));
        co_return;
    }
    try {
        m_currentUser = userFromReply(bodyAsUtf8(*reply), account);
        m_errorMessage.reset();
    } catch (const std::exception &error) {
        m_errorMessage = QStringLiteral("Backend sign-in failed: ") + textOf(error);
    }
    notify();
}

} // namespace noonstride
