/*
 * Produces random tokens, SHA-256 digests and base64url text with GnuTLS, and compares secrets
 * with OpenSSL's constant-time comparison. randomToken draws raw bytes and encodes them with
 * base64Url. A failing library call throws std::runtime_error.
 */
#include "secure_random.h"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <openssl/crypto.h>
#include <stdexcept>

namespace noonstride::server {

std::string base64Url(std::string_view bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string result;
    // This is the unpadded output length, four characters per three bytes rounded up: 32 bytes
    // give (128 + 2) / 3 = 43.
    result.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        result += alphabet[(n >> 18) & 63];
        result += alphabet[(n >> 12) & 63];
        result += alphabet[(n >> 6) & 63];
        result += alphabet[n & 63];
    }
    // A one-byte tail yields two characters and a two-byte tail three. No '=' padding is added.
    if (const std::size_t left = bytes.size() - i; left > 0) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2)
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        result += alphabet[(n >> 18) & 63];
        result += alphabet[(n >> 12) & 63];
        if (left == 2)
            result += alphabet[(n >> 6) & 63];
    }
    return result;
}

std::string randomToken(std::size_t byteCount)
{
    std::string bytes(byteCount, '\0');
    if (gnutls_rnd(GNUTLS_RND_KEY, bytes.data(), bytes.size()) != 0)
        throw std::runtime_error("the random generator failed");
    return base64Url(bytes);
}

std::string sha256(std::string_view text)
{
    std::string digest(32, '\0');
    if (gnutls_hash_fast(GNUTLS_DIG_SHA256, text.data(), text.size(), digest.data()) != 0)
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    // Lengths are compared first, so only whether the sizes differ can show in the timing.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace noonstride::server
