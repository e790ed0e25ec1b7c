#pragma once

#include "http_fetch.h"
#include "json_web_key_set.h"
#include "url.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace noonstride::server {

using Clock = std::function<std::chrono::system_clock::time_point()>;

// An identity provider whose ID tokens are accepted.
struct TrustedIssuer
{
    // Accepted values of "iss" (Google uses two spellings).
    std::vector<std::string> names;
    // Where its signing keys are published (a JWK Set).
    Url keysUrl;
    // The client ids the tokens must be issued to ("aud").
    std::vector<std::string> audiences;
};

// Google as the issuer of ID tokens for the given desktop client ids.
TrustedIssuer googleIssuer(std::vector<std::string> clientIds,
                           Url keysUrl = *Url::parse("https://www.googleapis.com/oauth2/v3/certs"));

// Could not get the keys of an issuer (unreachable, failing, or not a JWK Set).
class KeysUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The published keys of one issuer, kept as long as their Cache-Control allows, fetched again when
// that time is over and, at most once per `minRefetchInterval`, when a token names an unknown key id
// (the issuer has rotated its keys).
class KeySetCache
{
public:
    KeySetCache(Url keysUrl, FetchLimits limits, Clock clock, std::chrono::seconds minRefetchInterval);

    // The key `keyId`, or none when the issuer does not publish it. Fails with KeysUnavailable.
    std::optional<nlohmann::json> key(const std::string &keyId);

private:
    void fetch(std::chrono::system_clock::time_point now);

    const Url m_keysUrl;
    const FetchLimits m_limits;
    const Clock m_clock;
    const std::chrono::seconds m_minRefetchInterval;
    std::mutex m_mutex;
    std::optional<PublicKeySet> m_keys;
    std::chrono::system_clock::time_point m_expiresAt;
    std::optional<std::chrono::system_clock::time_point> m_lastFetch;
};

// How long a key set may be kept by its Cache-Control header: max-age (s-maxage ignored), zero for
// no-store or no-cache, `fallback` without either.
std::chrono::seconds cacheLifetime(std::string_view cacheControl, std::chrono::seconds fallback);

struct VerifiedIdentity
{
    std::string issuer;
    std::string subject;
    std::optional<std::string> email;
    std::optional<std::string> name;
};

struct IdTokenVerification
{
    enum class Outcome
    {
        accepted,
        rejected,        // any failed check; `reason` says which (never the token)
        keysUnavailable, // the issuer's keys could not be fetched
    };
    Outcome outcome = Outcome::rejected;
    std::string reason;
    VerifiedIdentity identity;
};

// Checks an OpenID Connect ID token: RS256 signature by a published key of a trusted issuer, issuer,
// audience (and "azp" when there are several), expiry and issue time with a small clock skew, subject.
// Safe to call from several threads.
class IdTokenVerifier
{
public:
    struct Options
    {
        std::vector<TrustedIssuer> issuers;
        std::chrono::seconds clockSkew{60};
        std::chrono::seconds minRefetchInterval{30};
        FetchLimits fetchLimits{.connectTimeout = std::chrono::seconds(5),
                                .readTimeout = std::chrono::seconds(10),
                                .maxBodyBytes = 256 * 1024};
        Clock clock = [] { return std::chrono::system_clock::now(); };
    };

    static constexpr std::size_t maxTokenBytes = 8 * 1024;

    explicit IdTokenVerifier(Options options);

    IdTokenVerification verify(std::string_view idToken);

private:
    struct Issuer
    {
        TrustedIssuer trusted;
        std::unique_ptr<KeySetCache> keys;
    };
    Options m_options;
    std::vector<Issuer> m_issuers;
};

} // namespace noonstride::server
