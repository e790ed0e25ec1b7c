/*
 * Turns a place search into one request to the configured upstream endpoint.
 * filterSearchParameters keeps only the allowed parameters and checks their lengths. search()
 * appends the server's application id and those parameters to the endpoint URL, fetches it within
 * the configured limits and passes the upstream status and body through. A missing id, an overlong
 * value or a failed fetch becomes a JSON error from searchError instead.
 */
#include "search_proxy.h"

#include <nlohmann/json.hpp>

namespace noonstride::server {

namespace {
constexpr std::size_t maxQueryBytes = 1024;
constexpr std::size_t maxOtherValueBytes = 64;
} // namespace

SearchReply searchError(int status, const std::string &message)
{
    const nlohmann::json body{{"Error", {{"Message", message}}}};
    return SearchReply{
        .status = status, .contentType = "application/json; charset=UTF-8", .body = body.dump()};
}

std::optional<std::vector<std::pair<std::string, std::string>>>
filterSearchParameters(const QueryParameters &parameters)
{
    std::vector<std::pair<std::string, std::string>> forwarded;
    // Walking the allowed list rather than the request fixes the output order and drops every
    // other parameter, including any "appid" the caller sent.
    for (const char *name : forwardedSearchParameters) {
        const auto it = parameters.find(name);
        if (it == parameters.end())
            continue;
        // Only the query may reach 1024 bytes. A single oversized value rejects the whole search
        // rather than being cut short.
        const std::size_t limit = std::string_view(name) == "query" ? maxQueryBytes : maxOtherValueBytes;
        if (it->second.size() > limit)
            return std::nullopt;
        forwarded.emplace_back(name, it->second);
    }
    return forwarded;
}

SearchReply YahooSearchProxy::search(const QueryParameters &parameters)
{
    if (m_options.appId.empty())
        return searchError(503, "The search service is not configured on this server.");
    const auto forwarded = filterSearchParameters(parameters);
    if (!forwarded)
        return searchError(400, "A search parameter is too long.");

    Url upstream = m_options.endpoint;
    // The endpoint may already carry a query string, so the separator depends on whether it holds
    // a '?'.
    upstream.target += upstream.target.find('?') == std::string::npos ? '?' : '&';
    upstream.target += "appid=" + percentEncode(m_options.appId);
    for (const auto &[name, value] : *forwarded)
        upstream.target += '&' + name + '=' + percentEncode(value);

    const FetchResult result = httpGet(upstream, m_options.limits);
    switch (result.failure) {
    case FetchResult::Failure::none:
        break;
    case FetchResult::Failure::timedOut:
        return searchError(504, "The search service did not answer in time.");
    case FetchResult::Failure::tooLarge:
        return searchError(502, "The search service's answer is too large.");
    case FetchResult::Failure::unreachable:
        return searchError(502, "The search service cannot be reached.");
    }
    // An upstream answer without a Content-Type is labelled as JSON.
    return SearchReply{
        .status = result.status,
        .contentType = result.contentType.empty() ? "application/json; charset=UTF-8" : result.contentType,
        .body = result.body,
    };
}

} // namespace noonstride::server
