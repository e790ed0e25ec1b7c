#pragma once

#include "services/signin/google_sign_in_client.h"

#include <QString>
#include <QStringList>

namespace noonstride {

// What an ID token must satisfy to be accepted for this client.
struct IdTokenExpectations
{
    QString clientId;
    QStringList issuers;
    qint64 nowSecondsSinceEpoch = 0;
    // Tolerated difference between this machine's clock and the provider's.
    qint64 clockSkewSeconds = 300;
};

// Google's issuer names for its ID tokens.
QStringList googleIssuers();

// Reads the account from an OpenID Connect ID token (a JWT) received straight from the token endpoint
// over TLS. OpenID Connect allows such a token's signature to go unchecked (the TLS server is the
// issuer); the claims are still checked: audience, issuer, expiry and subject. Fails with a
// GoogleSignInException of kind invalidResponse.
GoogleAccount accountFromIdToken(const QString &idToken, const IdTokenExpectations &expected);

} // namespace noonstride
