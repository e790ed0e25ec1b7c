/*
 * Verifies ID tokens as a fixed chain of checks: size, JWT shape, RS256, a trusted issuer chosen
 * by "iss", its published key, the signature, then audience, time claims and subject. Each trusted
 * issuer owns a KeySetCache that fetches its JWK Set with httpGet and keeps it for the lifetime
 * cacheLifetime derives from Cache-Control. The cache's keys, expiry and last fetch time are
 * shared by all callers and guarded by one mutex. A fetch failure becomes a keysUnavailable
 * outcome, which is kept apart from rejections.
 */
#include "id_token_verifier.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace noonstride::server {

namespace {

using Json = nlohmann::json;
using Outcome = IdTokenVerification::Outcome;

// Used when Cache-Control has neither max-age nor no-store/no-cache.
constexpr std::chrono::seconds defaultKeyLifetime{300};

IdTokenVerification rejected(std::string reason)
{
    return IdTokenVerification{.outcome = Outcome::rejected, .reason = std::move(reason), .identity = {}};
}

// None when the claim is absent or not a string, so a numeric "sub" counts as missing.
std::optional<std::string> stringClaim(const Json &claims, const char *name)
{
    const auto it = claims.find(name);
    if (it == claims.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<double> numericClaim(const Json &claims, const char *name)
{
    const auto it = claims.find(name);
    if (it == claims.end() || !it->is_number())
        return std::nullopt;
    const double value = it->get<double>();
    // Non-finite values count as absent, so the time comparisons in verify always compare real
    // numbers.
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

bool contains(const std::vector<std::string> &list, const std::string &value)
{
    return std::ranges::find(list, value) != list.end();
}

// Accepts "aud" as one string or a non-empty array. With aud ["ours"], no "azp" is needed; with
// ["ours","other"], "azp" must also be one of ours, so a missing azp fails.
bool audienceAccepted(const Json &claims, const std::vector<std::string> &audiences)
{
    const auto aud = claims.find("aud");
    if (aud == claims.end())
        return false;
    if (aud->is_string())
        return contains(audiences, aud->get<std::string>());
    if (!aud->is_array() || aud->empty())
        return false;
    const bool listed = std::ranges::any_of(*aud, [&](const Json &entry) {
        return entry.is_string() && contains(audiences, entry.get<std::string>());
    });
    if (!listed)
        return false;
    // Several audiences: the token must have been issued to one of ours.
    if (aud->size() == 1)
        return true;
    const auto azp = stringClaim(claims, "azp");
    return azp && contains(audiences, *azp);
}

std::string lower(std::string_view text)
{
    std::string result(text);
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return std::tolower(c); });
    return result;
}

} // namespace

TrustedIssuer googleIssuer(std::vector<std::string> clientIds, Url keysUrl)
{
    return TrustedIssuer{
        .names = {"https://accounts.google.com", "accounts.google.com"},
        .keysUrl = std::move(keysUrl),
        .audiences = std::move(clientIds),
    };
}

// Example: "Public, Max-Age=\"300\"" is lowered, split at commas and trimmed, the quotes are
// dropped, and the result is 300 s. A no-store or no-cache wins over max-age whatever their order,
// since it is tested only after the loop.
std::chrono::seconds cacheLifetime(std::string_view cacheControl, std::chrono::seconds fallback)
{
    const std::string text = lower(cacheControl);
    std::optional<std::chrono::seconds> maxAge;
    bool noCache = false;
    std::size_t start = 0;
    // The `<=` lets the segment after the last comma be read; find then returns npos, which is
    // clamped to the end.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        std::string_view directive(text.data() + start, end - start);
        while (!directive.empty() && directive.front() == ' ')
            directive.remove_prefix(1);
        while (!directive.empty() && directive.back() == ' ')
            directive.remove_suffix(1);
        if (directive == "no-store" || directive == "no-cache") {
            noCache = true;
        } else if (directive.starts_with("max-age=")) {
            std::string_view value = directive.substr(8);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            long long seconds = 0;
            const auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            // The whole value must be digits, so "300s" or "-5" is ignored; the result is capped
            // at seven days (604800 s).
            if (error == std::errc() && ptr == value.data() + value.size() && seconds >= 0)
                maxAge = std::chrono::seconds(std::min<long long>(seconds, 7 * 24 * 3600));
        }
        start = end + 1;
    }
    if (noCache)
        return std::chrono::seconds(0);
    return maxAge.value_or(fallback);
}

KeySetCache::KeySetCache(Url keysUrl, FetchLimits limits, Clock clock,
                         std::chrono::seconds minRefetchInterval)
    : m_keysUrl(std::move(keysUrl)), m_limits(limits), m_clock(std::move(clock)),
      m_minRefetchInterval(minRefetchInterval)
{
}

void KeySetCache::fetch(std::chrono::system_clock::time_point now)
{
    // Recorded before the request, so a failed fetch also counts toward the refetch throttle. A
    // failure throws and leaves the earlier keys and expiry untouched.
    m_lastFetch = now;
    const FetchResult result = httpGet(m_keysUrl, m_limits);
    if (!result.ok() || result.status != 200)
        throw KeysUnavailable("the issuer's keys could not be fetched");
    auto keys = PublicKeySet::parse(result.body);
    if (!keys)
        throw KeysUnavailable("the issuer's keys are not a JWK Set");
    m_keys = std::move(keys);
    // A zero lifetime (no-cache) makes the next key() call fetch again, because now >=
    // m_expiresAt.
    m_expiresAt = now + cacheLifetime(result.cacheControl, defaultKeyLifetime);
}

std::optional<Json> KeySetCache::key(const std::string &keyId)
{
    // The lock is held across the network fetch, so concurrent callers wait for one fetch instead
    // of starting their own.
    const std::lock_guard lock(m_mutex);
    const auto now = m_clock();
    if (!m_keys || now >= m_expiresAt) {
        fetch(now);
    } else if (!m_keys->find(keyId) && (!m_lastFetch || now - *m_lastFetch >= m_minRefetchInterval)) {
        // An unknown key id: the issuer may have rotated its keys since they were fetched.
        fetch(now);
    }
    // m_keys is set here: fetch either filled it or threw. The key is copied because a later fetch
    // replaces the set that the pointer refers to.
    const Json *key = m_keys->find(keyId);
    return key ? std::optional(*key) : std::nullopt;
}

IdTokenVerifier::IdTokenVerifier(Options options) : m_options(std::move(options))
{
    // Each issuer gets its own cache, with copies of the shared clock, limits and refetch
    // interval.
    for (const TrustedIssuer &trusted : m_options.issuers) {
        m_issuers.push_back(Issuer{
            .trusted = trusted,
            .keys = std::make_unique<KeySetCache>(trusted.keysUrl, m_options.fetchLimits, m_options.clock,
                                                  m_options.minRefetchInterval),
        });
    }
}

IdTokenVerification IdTokenVerifier::verify(std::string_view idToken)
{
    // The length bound is applied before any parsing.
    if (idToken.empty() || idToken.size() > maxTokenBytes)
        return rejected("the token is empty or too long");
    const std::optional<SignedJwt> jwt = SignedJwt::parse(idToken);
    if (!jwt)
        return rejected("the token is not a signed JWT");
    if (jwt->algorithm() != "RS256")
        return rejected("the token is not signed with RS256");
    const Json &claims = jwt->claims();

    // The issuer claim only chooses whose keys to check against; the signature decides.
    const auto issuerName = stringClaim(claims, "iss");
    // The first trusted issuer that lists the "iss" value; a token without "iss" matches none.
    const auto issuer = std::ranges::find_if(m_issuers, [&](const Issuer &candidate) {
        return issuerName && contains(candidate.trusted.names, *issuerName);
    });
    if (issuer == m_issuers.end())
        return rejected("the token comes from an issuer that is not trusted");

    const std::string keyId = jwt->keyId();
    // Required because keys are looked up only by id.
    if (keyId.empty())
        return rejected("the token names no signing key");
    std::optional<Json> key;
    // Only KeysUnavailable is caught; it yields keysUnavailable rather than rejected, with the
    // cache's message as the reason.
    try {
        key = issuer->keys->key(keyId);
    } catch (const KeysUnavailable &error) {
        return IdTokenVerification{
            .outcome = Outcome::keysUnavailable, .reason = error.what(), .identity = {}};
    }
    if (!key)
        return rejected("the token's signing key is not published by its issuer");
    if (!jwt->verifyRs256(*key))
        return rejected("the token's signature is not valid");

    // Claims are read for audience and time only after the signature has passed.
    if (!audienceAccepted(claims, issuer->trusted.audiences))
        return rejected("the token was issued to another client");
    // Seconds since the epoch as double, to match JSON numbers. With exp 1000 and a 60 s skew, the
    // token passes until now exceeds 1060.
    const double now = std::chrono::duration<double>(m_options.clock().time_since_epoch()).count();
    const double skew = static_cast<double>(m_options.clockSkew.count());
    const auto expiry = numericClaim(claims, "exp");
    if (!expiry || *expiry + skew < now)
        return rejected("the token has expired");
    const auto issuedAt = numericClaim(claims, "iat");
    // "iat" is required, while "nbf" below is checked only when present.
    if (!issuedAt || *issuedAt - skew > now)
        return rejected("the token is issued in the future");
    if (const auto notBefore = numericClaim(claims, "nbf"); notBefore && *notBefore - skew > now)
        return rejected("the token is not valid yet");
    const auto subject = stringClaim(claims, "sub");
    if (!subject || subject->empty())
        return rejected("the token names no account");

    // The issuer is reported in the token's own spelling of "iss".
    return IdTokenVerification{
        .outcome = Outcome::accepted,
        .reason = {},
        .identity = VerifiedIdentity{.issuer = *issuerName,
                                     .subject = *subject,
                                     .email = stringClaim(claims, "email"),
                                     .name = stringClaim(claims, "name")},
    };
}

} // namespace noonstride::server
