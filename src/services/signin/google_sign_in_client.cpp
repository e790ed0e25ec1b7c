/*
 * Gives each GoogleSignInErrorKind a fixed text name and builds GoogleSignInException. That
 * exception's Failure message is the description when one is given, and the kind's name otherwise.
 */
#include "services/signin/google_sign_in_client.h"

namespace noonstride {

QString googleSignInErrorKindName(GoogleSignInErrorKind kind)
{
    // unknownError, and any value outside the listed enumerators, reach the final return, which
    // gives "unknownError".
    switch (kind) {
    case GoogleSignInErrorKind::canceled:
        return QStringLiteral("canceled");
    case GoogleSignInErrorKind::clientConfigurationError:
        return QStringLiteral("clientConfigurationError");
    case GoogleSignInErrorKind::providerConfigurationError:
        return QStringLiteral("providerConfigurationError");
    case GoogleSignInErrorKind::uiUnavailable:
        return QStringLiteral("uiUnavailable");
    case GoogleSignInErrorKind::networkError:
        return QStringLiteral("networkError");
    case GoogleSignInErrorKind::invalidResponse:
        return QStringLiteral("invalidResponse");
    case GoogleSignInErrorKind::unknownError:
        break;
    }
    return QStringLiteral("unknownError");
}

// The description is stored exactly as passed. When none is given, description() stays empty,
// which lets messageFor tell a supplied text from the fallback name.
GoogleSignInException::GoogleSignInException(GoogleSignInErrorKind kind, std::optional<QString> description)
    : Failure(description.value_or(googleSignInErrorKindName(kind))), m_kind(kind),
      m_description(std::move(description))
{
}

} // namespace noonstride
