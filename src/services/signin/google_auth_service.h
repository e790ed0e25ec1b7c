#pragma once

#include "services/config/local_config_service.h"
#include "services/signin/authenticated_user.h"
#include "services/signin/google_sign_in_client.h"

#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace noonstride {

// The Google client identifiers for this platform. On the desktop only the desktop client id is used.
struct GoogleSignInConfiguration
{
    std::optional<QString> clientId;
    std::optional<QString> serverClientId;

    bool isConfigured() const
    {
        return (clientId && !clientId->isEmpty()) || (serverClientId && !serverClientId->isEmpty());
    }
};

// Drives the Google sign-in client and publishes a signed-in user once the application's backend has
// accepted the account's Google ID token. Observable: `changed` is emitted after every change of the
// public state. No operation fails; failures become `errorMessage`.
class GoogleAuthService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isInitializing READ isInitializing NOTIFY changed)
    Q_PROPERTY(bool isSigningIn READ isSigningIn NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
    Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY changed)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY changed)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY changed)
    Q_PROPERTY(QString userDisplayName READ userDisplayName NOTIFY changed)

public:
    static constexpr const char *authPath = "/auth/google";

    struct Options
    {
        // The backend's whole reply must have arrived by then, however slowly it comes.
        std::chrono::milliseconds exchangeDeadline = std::chrono::seconds(15);
    };

    GoogleAuthService(LocalConfigService &configService, GoogleSignInClient &googleSignIn,
                      QNetworkAccessManager &network, QObject *parent = nullptr);
    GoogleAuthService(LocalConfigService &configService, GoogleSignInClient &googleSignIn,
                      QNetworkAccessManager &network, Options options, QObject *parent = nullptr);

    QCoro::Task<> initialize();
    QCoro::Task<> signIn();
    QCoro::Task<> signOut();
    // For the screens: start signIn/signOut without waiting (neither fails; failures become errorMessage).
    Q_INVOKABLE void startSignIn() { signIn(); }
    Q_INVOKABLE void startSignOut() { signOut(); }
    // Ends the subscription to the client's events and drops every listener.
    void dispose();

    bool isInitializing() const { return m_isInitializing; }
    bool isSigningIn() const { return m_isSigningIn; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<AuthenticatedUser> &currentUser() const { return m_currentUser; }
    const QString &apiBaseUrl() const { return m_apiBaseUrl; }
    bool hasSubscription() const { return m_authSubscription.has_value(); }

    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool hasErrorMessage() const { return m_errorMessage.has_value(); }
    bool isSignedIn() const { return m_currentUser.has_value(); }
    QString userEmail() const { return m_currentUser ? m_currentUser->email : QString(); }
    QString userDisplayName() const
    {
        return m_currentUser ? m_currentUser->displayName.value_or(QString()) : QString();
    }

    // The message shown for a failure of the Google sign-in client.
    static QString messageFor(const GoogleSignInException &failure);

signals:
    void changed();

private:
    struct Subscription
    {
        QMetaObject::Connection signedIn;
        QMetaObject::Connection signedOut;
        QMetaObject::Connection failed;
    };

    void onSignedIn(const GoogleAccount &account);
    void onSignedOut();
    void onAuthenticationFailed(const std::exception_ptr &error);
    QCoro::Task<> exchangeWithBackend(GoogleAccount account);
    void failExchange(const QString &message);
    void notify() { emit changed(); }

    LocalConfigService &m_configService;
    GoogleSignInClient &m_googleSignIn;
    QNetworkAccessManager &m_network;
    Options m_options;

    std::optional<Subscription> m_authSubscription;
    QString m_apiBaseUrl;
    bool m_isInitializing = true;
    bool m_isSigningIn = false;
    std::optional<QString> m_errorMessage;
    std::optional<AuthenticatedUser> m_currentUser;
};

} // namespace noonstride
