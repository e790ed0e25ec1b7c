#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace noonstride::server {

// An absolute http or https URL, split the way an HTTP client needs it.
struct Url
{
    std::string scheme; // "http" or "https", lower case
    std::string host;   // without brackets for IPv6
    int port = 0;
    std::string target; // path and query, at least "/"

    // "scheme://host:port", the form httplib::Client takes (IPv6 hosts in brackets).
    std::string origin() const;
    std::string toString() const { return origin() + target; }

    // None for anything but an absolute http(s) URL with a host; no user information, no fragment.
    static std::optional<Url> parse(std::string_view text);
};

// True for 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(std::string_view host);

// https anywhere; plain http only to this machine.
bool isSecureOrLoopback(const Url &url);

// Percent-encoding of everything but the unreserved characters (RFC 3986), as UTF-8 bytes.
std::string percentEncode(std::string_view text);

} // namespace noonstride::server
