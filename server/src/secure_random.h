#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace noonstride::server {

// base64url text (no padding) of `byteCount` bytes from GnuTLS's key-grade random generator.
std::string randomToken(std::size_t byteCount);

// SHA-256 of `text`, as raw bytes and as base64url (no padding).
std::string sha256(std::string_view text);
std::string base64Url(std::string_view bytes);

// Equality that takes the same time wherever the texts differ (for secrets of equal length).
bool constantTimeEquals(std::string_view a, std::string_view b);

} // namespace noonstride::server
