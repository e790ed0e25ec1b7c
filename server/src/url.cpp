/*
 * Splits absolute http and https URLs into scheme, host, port and request target, rebuilds their
 * origin, tells loopback hosts apart and percent-encodes text. Url::parse lowercases the scheme
 * and registered host names. It keeps IPv6 literals without brackets in host, so origin() has to
 * put them back. It fills in port 443 or 80 when none is given. isSecureOrLoopback is built on
 * isLoopbackHost.
 */
#include "url.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <charconv>

namespace noonstride::server {

namespace {

std::string lower(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return std::tolower(c); });
    return result;
}

// Only ASCII letters, digits, hyphens and dots pass, so an IPv6 literal without brackets, an
// underscore or a non-ASCII name is refused.
bool validHostName(std::string_view host)
{
    return !host.empty() &&
           std::ranges::all_of(host, [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

} // namespace

std::string Url::origin() const
{
    const bool ipv6 = host.find(':') != std::string::npos;
    return scheme + "://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<Url> Url::parse(std::string_view text)
{
    Url url;
    const auto schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos)
        return std::nullopt;
    url.scheme = lower(text.substr(0, schemeEnd));
    if (url.scheme != "http" && url.scheme != "https")
        return std::nullopt;
    std::string_view rest = text.substr(schemeEnd + 3);
    // Spaces, control characters and bytes from 0x7F up are refused anywhere after the scheme, so
    // a URL with a raw space or raw non-ASCII text fails rather than being passed on.
    if (rest.find('#') != std::string_view::npos ||
        std::ranges::any_of(rest, [](unsigned char c) { return c <= ' ' || c >= 0x7f; }))
        return std::nullopt;
    const auto authorityEnd = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, authorityEnd);
    url.target = authorityEnd == std::string_view::npos ? "/" : std::string(rest.substr(authorityEnd));
    if (url.target.front() == '?')
        url.target.insert(0, "/");
    if (authority.find('@') != std::string_view::npos)
        return std::nullopt;

    std::string_view portText;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        url.host = std::string(authority.substr(1, close - 1));
        in6_addr address{};
        if (inet_pton(AF_INET6, url.host.c_str(), &address) != 1)
            return std::nullopt;
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (!after.starts_with(':'))
                return std::nullopt;
            portText = after.substr(1);
        }
    } else {
        // The last colon separates the port, so "Example.COM:8443" gives host "example.com" and
        // port text "8443"; with no colon the whole authority is the host.
        const auto colon = authority.rfind(':');
        url.host = lower(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            portText = authority.substr(colon + 1);
        if (!validHostName(url.host))
            return std::nullopt;
    }
    url.port = url.scheme == "https" ? 443 : 80;
    if (!portText.empty()) {
        int port = 0;
        const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // from_chars must consume every character, so "80x" and "+80" fail, and port 0 is refused
        // here.
        if (error != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535)
            return std::nullopt;
        url.port = port;
    }
    return url;
}

bool isLoopbackHost(std::string_view host)
{
    const std::string name(host);
    if (lower(name) == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, name.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool isSecureOrLoopback(const Url &url)
{
    return url.scheme == "https" || isLoopbackHost(url.host);
}

std::string percentEncode(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size() * 3);
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            result += static_cast<char>(c);
        } else {
            result += '%';
            // Every other byte becomes "%" and two upper-case hex digits: a space gives "%20", and
            // each byte of a multibyte UTF-8 character is encoded on its own.
            result += hex[c >> 4];
            result += hex[c & 0xF];
        }
    }
    return result;
}

} // namespace noonstride::server
