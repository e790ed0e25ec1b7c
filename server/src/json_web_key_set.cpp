/*
 * Wraps the rhonabwy C library to read and verify signed JWTs, to hold RS256 signing keys and to
 * sign claims, with small owners that free library strings and JWK handles. Keys are kept as JSON
 * and imported into a fresh library handle for each operation. PublicKeySet keeps only the RSA
 * signature keys of a JWK Set, by key id. A signing key can be persisted through
 * writeFileAtomically, and its kid is stored in the file so reloading keeps the same id.
 */
#include "json_web_key_set.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <rhonabwy.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace noonstride::server {

namespace {

using Json = nlohmann::json;

// Owns a string allocated by the library and frees it with r_free when it goes out of scope; a
// null text reads as empty.
struct RhonabwyText
{
    char *text = nullptr;
    ~RhonabwyText() { r_free(text); }
    std::string str() const { return text ? std::string(text) : std::string(); }
};

// Frees its JWK exactly once; copying is deleted for that reason.
struct JwkHandle
{
    jwk_t *jwk = nullptr;
    JwkHandle()
    {
        if (r_jwk_init(&jwk) != RHN_OK)
            throw std::runtime_error("out of memory");
    }
    ~JwkHandle() { r_jwk_free(jwk); }
    JwkHandle(const JwkHandle &) = delete;
    JwkHandle &operator=(const JwkHandle &) = delete;
};

// Takes ownership of `text`. It is parsed without exceptions, so null or bad text gives a
// discarded value, which the callers' is_object() checks refuse.
Json parseRhonabwyJson(char *text)
{
    const RhonabwyText owned{text};
    return Json::parse(owned.str(), nullptr, false);
}

Json exportJwk(jwk_t *jwk)
{
    return parseRhonabwyJson(r_jwk_export_to_json_str(jwk, 0));
}

// An RSA key with n and e; "use", when present, must be "sig", and "alg", when present, must be
// RS256. For example, a key with "use": "enc" is refused.
bool isRsaSignatureKey(const Json &key)
{
    if (!key.is_object() || key.value("kty", "") != "RSA" || !key.contains("n") || !key.contains("e"))
        return false;
    if (key.contains("use") && key["use"] != "sig")
        return false;
    return !key.contains("alg") || key["alg"] == "RS256";
}

std::string readFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// The type check refuses anything but a signed JWT before any parsing. The deleter is attached
// right after init so that every early return frees the handle; copies of a SignedJwt share it.
std::optional<SignedJwt> SignedJwt::parse(std::string_view token)
{
    if (r_jwt_token_typen(token.data(), token.size()) != R_JWT_TYPE_SIGN)
        return std::nullopt;
    jwt_t *raw = nullptr;
    if (r_jwt_init(&raw) != RHN_OK)
        return std::nullopt;
    SignedJwt jwt;
    jwt.m_jwt.reset(raw, [](void *parsed) { r_jwt_free(static_cast<jwt_t *>(parsed)); });
    if (r_jwt_advanced_parsen(raw, token.data(), token.size(), R_PARSE_NONE, R_FLAG_IGNORE_REMOTE) != RHN_OK)
        return std::nullopt;
    // The header and claims are read back as JSON; anything but two objects refuses the token.
    jwt.m_header = parseRhonabwyJson(r_jwt_get_full_header_str(raw));
    jwt.m_claims = parseRhonabwyJson(r_jwt_get_full_claims_str(raw));
    if (!jwt.m_header.is_object() || !jwt.m_claims.is_object())
        return std::nullopt;
    return jwt;
}

std::string SignedJwt::algorithm() const
{
    const auto it = m_header.find("alg");
    return it != m_header.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string SignedJwt::keyId() const
{
    const auto it = m_header.find("kid");
    return it != m_header.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool SignedJwt::verifyRs256(const Json &publicJwk) const
{
    // The algorithm is fixed here, whatever key or header comes: an HMAC "signature" made with the
    // public key as its secret, or "none", never passes.
    if (algorithm() != "RS256" || r_jwt_get_sign_alg(static_cast<jwt_t *>(m_jwt.get())) != R_JWA_ALG_RS256 ||
        !isRsaSignatureKey(publicJwk))
        return false;
    JwkHandle key;
    // The JSON is serialized and imported into a fresh handle on each call.
    if (r_jwk_import_from_json_str(key.jwk, publicJwk.dump().c_str()) != RHN_OK)
        return false;
    const int type = r_jwk_key_type(key.jwk, nullptr, R_FLAG_IGNORE_REMOTE);
    // The key type is a bitmask, so RSA and public are tested separately.
    if ((type & R_KEY_TYPE_RSA) == 0 || (type & R_KEY_TYPE_PUBLIC) == 0)
        return false;
    return r_jwt_verify_signature(static_cast<jwt_t *>(m_jwt.get()), key.jwk, R_FLAG_IGNORE_REMOTE) == RHN_OK;
}

std::optional<PublicKeySet> PublicKeySet::parse(std::string_view jwksJson)
{
    const Json document = Json::parse(jwksJson, nullptr, false);
    if (!document.is_object() || !document.contains("keys") || !document["keys"].is_array())
        return std::nullopt;
    PublicKeySet set;
    // Entries without a string "kid" are dropped; if two entries share a kid, emplace keeps the
    // first.
    for (const Json &key : document["keys"]) {
        if (isRsaSignatureKey(key) && key.contains("kid") && key["kid"].is_string())
            set.m_keys.emplace(key["kid"].get<std::string>(), key);
    }
    return set;
}

const Json *PublicKeySet::find(const std::string &keyId) const
{
    const auto it = m_keys.find(keyId);
    // The pointer stays valid only while this set lives unchanged.
    return it == m_keys.end() ? nullptr : &it->second;
}

SigningKey::SigningKey(Json privateJwk, Json publicJwk)
    : m_privateJwk(std::move(privateJwk)), m_publicJwk(std::move(publicJwk))
{
    // Empty when the public JWK has no "kid".
    m_keyId = m_publicJwk.value("kid", "");
}

SigningKey SigningKey::generate(unsigned bits)
{
    JwkHandle privateKey;
    JwkHandle publicKey;
    if (r_jwk_generate_key_pair(privateKey.jwk, publicKey.jwk, R_KEY_TYPE_RSA, bits, nullptr) != RHN_OK)
        throw std::runtime_error("cannot generate an RSA key");
    // After adding "use" and "alg", the key goes through fromPrivateJson, so a new key gets its
    // kid and public part the same way a loaded one does.
    Json privateJwk = exportJwk(privateKey.jwk);
    privateJwk["use"] = "sig";
    privateJwk["alg"] = "RS256";
    return fromPrivateJson(privateJwk.dump());
}

SigningKey SigningKey::fromPrivateJson(std::string_view privateJwk)
{
    JwkHandle privateKey;
    const std::string text(privateJwk);
    if (r_jwk_import_from_json_str(privateKey.jwk, text.c_str()) != RHN_OK)
        throw std::runtime_error("the key is not a JWK");
    const int type = r_jwk_key_type(privateKey.jwk, nullptr, R_FLAG_IGNORE_REMOTE);
    if ((type & R_KEY_TYPE_RSA) == 0 || (type & R_KEY_TYPE_PRIVATE) == 0)
        throw std::runtime_error("the key is not an RSA private key");
    JwkHandle publicKey;
    if (r_jwk_extract_pubkey(privateKey.jwk, publicKey.jwk, R_FLAG_IGNORE_REMOTE) != RHN_OK)
        throw std::runtime_error("cannot read the public part of the key");
    Json privateJson = exportJwk(privateKey.jwk);
    const Json exported = exportJwk(publicKey.jwk);
    // Without a "kid", the SHA-256 thumbprint of the public key is used and written into the
    // private JSON, so the key file keeps it.
    std::string keyId = privateJson.value("kid", "");
    if (keyId.empty()) {
        const RhonabwyText thumbprint{
            r_jwk_thumbprint(publicKey.jwk, R_JWK_THUMB_SHA256, R_FLAG_IGNORE_REMOTE)};
        keyId = thumbprint.str();
        privateJson["kid"] = keyId;
    }
    // Built from n and e plus fixed fields, so nothing private can leak from the export; at()
    // throws if either is missing.
    const Json publicJson{{"kty", "RSA"}, {"n", exported.at("n")}, {"e", exported.at("e")},
                          {"kid", keyId}, {"use", "sig"},          {"alg", "RS256"}};
    return SigningKey(std::move(privateJson), publicJson);
}

SigningKey SigningKey::loadOrCreate(const std::filesystem::path &file)
{
    // An existing file is read and must hold a valid key; only a missing file leads to a new key.
    if (std::filesystem::exists(file))
        return fromPrivateJson(readFile(file));
    SigningKey key = generate();
    writeFileAtomically(file, key.privateJson());
    return key;
}

std::string SigningKey::sign(const Json &claims) const
{
    JwkHandle privateKey;
    // The private key is re-imported for every token; the unique_ptr below frees the JWT on every
    // exit.
    if (r_jwk_import_from_json_str(privateKey.jwk, m_privateJwk.dump().c_str()) != RHN_OK)
        throw std::runtime_error("the signing key cannot be read");
    jwt_t *raw = nullptr;
    if (r_jwt_init(&raw) != RHN_OK)
        throw std::runtime_error("out of memory");
    const std::unique_ptr<jwt_t, void (*)(jwt_t *)> jwt(raw, r_jwt_free);
    const std::string claimsText = claims.dump();
    if (r_jwt_set_sign_alg(raw, R_JWA_ALG_RS256) != RHN_OK ||
        r_jwt_set_header_str_value(raw, "kid", m_keyId.c_str()) != RHN_OK ||
        r_jwt_set_full_claims_json_str(raw, claimsText.c_str()) != RHN_OK)
        throw std::runtime_error("cannot build the token");
    // A null result from serialization means signing failed.
    const RhonabwyText token{r_jwt_serialize_signed(raw, privateKey.jwk, R_FLAG_IGNORE_REMOTE)};
    if (token.text == nullptr)
        throw std::runtime_error("cannot sign the token");
    return token.str();
}

void writeFileAtomically(const std::filesystem::path &file, std::string_view text)
{
    // The temporary name is the file's name plus ".tmp". O_TRUNC overwrites any leftover file, and
    // mode 0600 keeps it owner-only.
    const std::filesystem::path temporary = file.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write " + temporary.string() + ": " + std::strerror(errno));
    std::size_t written = 0;
    bool ok = true;
    // Partial writes are continued and EINTR retried; a write of zero bytes counts as a failure.
    while (ok && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += static_cast<std::size_t>(n);
    }
    // The data is flushed to disk before the rename makes the file visible.
    ok = ok && ::fsync(fd) == 0;
    // close is evaluated first, so the descriptor is closed even after a failure.
    ok = ::close(fd) == 0 && ok;
    // The rename replaces `file` in one step. On any failure the temporary is removed and the
    // error text is reported.
    if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + file.string() + ": " + reason);
    }
}

} // namespace noonstride::server
