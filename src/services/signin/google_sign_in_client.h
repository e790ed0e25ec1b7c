#pragma once

#include "records/errors.h"

#include <QObject>
#include <QString>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace noonstride {

// The signed-in Google account as the sign-in client reports it.
struct GoogleAccount
{
    QString id;
    QString email;
    std::optional<QString> displayName;
    // The Google ID token (a JWT) that the backend checks; absent when the provider gave none.
    std::optional<QString> idToken;

    bool operator==(const GoogleAccount &) const = default;
};

enum class GoogleSignInErrorKind
{
    canceled,
    clientConfigurationError,
    providerConfigurationError,
    uiUnavailable,
    networkError,
    invalidResponse,
    unknownError,
};

// The name of a kind, as shown when a failure has no description of its own.
QString googleSignInErrorKindName(GoogleSignInErrorKind kind);

// A failure of the Google sign-in client: an error kind and an optional description.
class GoogleSignInException : public Failure
{
public:
    GoogleSignInException(GoogleSignInErrorKind kind, std::optional<QString> description = std::nullopt);

    GoogleSignInErrorKind kind() const { return m_kind; }
    const std::optional<QString> &description() const { return m_description; }

private:
    GoogleSignInErrorKind m_kind;
    std::optional<QString> m_description;
};

// The Google Sign-In client the sign-in service drives. The program holds one instance and hands it in.
//
// Authentication events arrive as signals: signedIn carries the account, signedOut follows a sign-out,
// authenticationFailed carries a failure (normally a GoogleSignInException).
class GoogleSignInClient : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~GoogleSignInClient() override = default;

    // Completes before a lightweight authentication is asked for.
    virtual QCoro::Task<> initialize(std::optional<QString> clientId,
                                     std::optional<QString> serverClientId) = 0;
    // Silently restores an earlier sign-in; a restored account arrives as a signedIn event.
    virtual QCoro::Task<> attemptLightweightAuthentication() = 0;
    // Interactive sign-in. Success also arrives as a signedIn event; a failure raises a
    // GoogleSignInException and is reported through authenticationFailed too.
    virtual QCoro::Task<GoogleAccount> authenticate() = 0;
    // Ends the Google session; a signedOut event follows.
    virtual QCoro::Task<> signOut() = 0;

signals:
    void signedIn(const noonstride::GoogleAccount &account);
    void signedOut();
    void authenticationFailed(std::exception_ptr error);
};

} // namespace noonstride
