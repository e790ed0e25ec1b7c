#pragma once

#include "id_token_verifier.h"
#include "json_web_key_set.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace httplib {
class Server;
}

namespace noonstride::server {

// The local demo's OpenID provider, for one public client ("noonstride-demo") with loopback redirect
// URIs (http://127.0.0.1:<any port>/ as RFC 8252 asks): an authorization page where the user picks the
// name and e-mail address to sign in as, the authorization code flow with PKCE (S256 only), refresh and
// revocation (RFC 7009: the client must name itself), ID tokens signed RS256 with a key made at the
// first start and kept in the data folder, its published keys, and its discovery document. Like Google
// for desktop clients it puts the e-mail address and name in the ID token and issues a refresh token
// without "offline_access". Refresh tokens are kept (hashed) in the data folder, so a sign-in outlives
// a restart.
//
// The source is longer than the house's usual file because it is the whole provider: its endpoints share
// the client, key and token state, and the authorization page's HTML is part of it.
class DemoProvider
{
public:
    static constexpr const char *clientId = "noonstride-demo";
    static constexpr const char *authorizationPath = "/demo/authorize";
    static constexpr const char *tokenPath = "/demo/token";
    static constexpr const char *revocationPath = "/demo/revoke";
    static constexpr const char *keysPath = "/demo/certs";
    static constexpr const char *discoveryPath = "/.well-known/openid-configuration";

    struct Options
    {
        // The server's own base URL, such as "http://127.0.0.1:41234" (no trailing slash).
        std::string issuer;
        std::filesystem::path dataDir;
        Clock clock = [] { return std::chrono::system_clock::now(); };
        std::chrono::seconds codeLifetime{300};
        std::chrono::seconds tokenLifetime{3600};
    };

    // Reads or creates the signing key and the kept sign-ins in the data folder (created when missing).
    explicit DemoProvider(Options options);

    void installRoutes(httplib::Server &server);

    // The issuer as the sign-in check must trust it.
    TrustedIssuer trustedIssuer() const;
    nlohmann::json discoveryDocument() const;
    const SigningKey &signingKey() const { return m_key; }

private:
    struct Identity
    {
        std::string subject;
        std::string email;
        std::string name;
    };
    struct PendingCode
    {
        std::string redirectUri;
        std::string codeChallenge;
        std::string scope;
        std::string nonce;
        Identity identity;
        std::chrono::system_clock::time_point expiresAt;
        bool used = false;
        // The refresh token issued for it (its hash), revoked if the code is presented again.
        std::string grantHash;
    };
    struct Grant
    {
        Identity identity;
        std::string scope;
    };
    struct AccessToken
    {
        std::string grantHash;
        std::chrono::system_clock::time_point expiresAt;
    };

    std::string idToken(const Identity &identity, const std::string &nonce) const;
    nlohmann::json tokenReply(const std::string &grantHash, const Grant &grant, const std::string &nonce,
                              const std::string *refreshToken);
    void revokeGrant(const std::string &grantHash);
    void loadGrants();
    void saveGrants() const;
    void forgetExpired(std::chrono::system_clock::time_point now);

    Options m_options;
    SigningKey m_key;
    std::filesystem::path m_grantsFile;
    std::mutex m_mutex;
    std::map<std::string, PendingCode> m_codes;        // by hash of the code
    std::map<std::string, Grant> m_grants;             // by hash of the refresh token
    std::map<std::string, AccessToken> m_accessTokens; // by hash of the access token

    friend struct DemoProviderRoutes;
};

// The subject a demo e-mail address signs in as: stable, and not the address itself.
std::string demoSubject(const std::string &email);

// The checks of the authorization page's fields: a name of 1 to 100 characters without control
// characters, an address like "name@domain.example" of at most 254 bytes.
bool isAcceptableDemoName(const std::string &name);
bool isAcceptableDemoEmail(const std::string &email);

// True for a redirect URI of this client: http://127.0.0.1:<port>/ or http://[::1]:<port>/.
bool isDemoRedirectUri(const std::string &uri);

// The PKCE S256 challenge of a code verifier (RFC 7636).
std::string pkceChallenge(const std::string &verifier);

} // namespace noonstride::server
