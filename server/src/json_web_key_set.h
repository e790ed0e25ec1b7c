#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace noonstride::server {

// A compact JWS read but not yet trusted: its header and claims are readable, and `verify` checks its
// signature against one public key. Embedded keys ("jwk", "jku", "x5u", "x5c") are never followed.
class SignedJwt
{
public:
    // None for anything but a compact signed JWT; an unsigned ("alg": "none") token is refused here.
    static std::optional<SignedJwt> parse(std::string_view token);

    // The header's "alg" and "kid", empty when absent.
    std::string algorithm() const;
    std::string keyId() const;
    // Claims as sent; trust them only after verify().
    const nlohmann::json &claims() const { return m_claims; }

    // True when the token is RS256 and its signature was made by the RSA key `publicJwk` (JWK JSON).
    bool verifyRs256(const nlohmann::json &publicJwk) const;

private:
    // The library's parsed token (its type is an unnamed struct, which cannot be declared here).
    std::shared_ptr<void> m_jwt;
    nlohmann::json m_header;
    nlohmann::json m_claims;
};

// The RSA public keys of a JWK Set usable for RS256 signatures, by key id.
class PublicKeySet
{
public:
    // None when the text is not a JWK Set; keys other than RSA signature keys are left out.
    static std::optional<PublicKeySet> parse(std::string_view jwksJson);

    const nlohmann::json *find(const std::string &keyId) const;
    std::size_t size() const { return m_keys.size(); }

private:
    std::map<std::string, nlohmann::json> m_keys;
};

// An RSA key pair that signs RS256 JWTs; its private part never leaves this object but through
// privateJson() (for the key file).
class SigningKey
{
public:
    static SigningKey generate(unsigned bits = 2048);
    // Fails with std::runtime_error for anything but an RSA private key in JWK form.
    static SigningKey fromPrivateJson(std::string_view privateJwk);
    // Reads the key kept in `file`, or makes one and writes it there (owner-only permissions).
    static SigningKey loadOrCreate(const std::filesystem::path &file);

    const std::string &keyId() const { return m_keyId; }
    std::string privateJson() const { return m_privateJwk.dump(); }
    // {"kty","n","e","kid","use":"sig","alg":"RS256"}
    nlohmann::json publicJwk() const { return m_publicJwk; }
    nlohmann::json publicJwks() const { return {{"keys", nlohmann::json::array({m_publicJwk})}}; }

    // A compact RS256 JWS with "kid" and "typ": "JWT" in its header.
    std::string sign(const nlohmann::json &claims) const;

private:
    SigningKey(nlohmann::json privateJwk, nlohmann::json publicJwk);
    nlohmann::json m_privateJwk;
    nlohmann::json m_publicJwk;
    std::string m_keyId;
};

// Writes `text` to `file` through a temporary file and a rename, owner-only; fails with
// std::runtime_error.
void writeFileAtomically(const std::filesystem::path &file, std::string_view text);

} // namespace noonstride::server
