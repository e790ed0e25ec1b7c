#pragma once

#include "http_fetch.h"
#include "url.h"

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace noonstride::server {

// Query parameters as received, percent-decoded (httplib::Params).
using QueryParameters = std::multimap<std::string, std::string>;

// What GET /yahoo/localSearch answers.
struct SearchReply
{
    int status = 200;
    std::string contentType = "application/json; charset=UTF-8";
    std::string body;
};

// An error in the Yahoo reply shape, {"Error":{"Message":...}}, which the program's client reads as it
// reads Yahoo's own errors.
SearchReply searchError(int status, const std::string &message);

// Answers the program's place searches: by forwarding them to Yahoo, or from the demo catalogue.
class PlaceSearchBackend
{
public:
    virtual ~PlaceSearchBackend() = default;
    virtual SearchReply search(const QueryParameters &parameters) = 0;
};

// The parameters the program sends, in the order it sends them; nothing else is forwarded.
inline constexpr std::array forwardedSearchParameters = {"query", "output", "detail", "results",
                                                         "sort",  "lat",    "lon",    "dist"};

// The forwarded parameters present in `parameters` (the first of repeated ones), in the order above.
// None when a value is longer than the program ever sends.
std::optional<std::vector<std::pair<std::string, std::string>>>
filterSearchParameters(const QueryParameters &parameters);

// Forwards a search to the Yahoo local search endpoint with the server's own application id, which
// replaces any "appid" the caller sent. Yahoo's status and body come back unchanged; a slow, failing
// or oversized upstream answer becomes a 504 or 502 error.
class YahooSearchProxy : public PlaceSearchBackend
{
public:
    struct Options
    {
        Url endpoint = *Url::parse("https://map.yahooapis.jp/search/local/V1/localSearch");
        std::string appId;
        FetchLimits limits{.connectTimeout = std::chrono::seconds(5),
                           .readTimeout = std::chrono::seconds(10),
                           .maxBodyBytes = 2 * 1024 * 1024};
    };

    explicit YahooSearchProxy(Options options) : m_options(std::move(options)) {}

    SearchReply search(const QueryParameters &parameters) override;

private:
    Options m_options;
};

} // namespace noonstride::server
