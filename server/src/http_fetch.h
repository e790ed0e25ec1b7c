#pragma once

#include "url.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace noonstride::server {

struct FetchLimits
{
    std::chrono::milliseconds connectTimeout{5000};
    // Longest wait for the next bytes of the answer.
    std::chrono::milliseconds readTimeout{10000};
    std::size_t maxBodyBytes = 1024 * 1024;
};

struct FetchResult
{
    enum class Failure
    {
        none,
        unreachable, // no connection, TLS failure, or the connection broke
        timedOut,    // connected, but the answer did not come in time
        tooLarge,    // the body passed maxBodyBytes; the transfer was stopped
    };
    Failure failure = Failure::none;
    int status = 0;
    std::string contentType;
    std::string cacheControl;
    std::string body;

    bool ok() const { return failure == Failure::none; }
};

// One GET without redirects (a redirect comes back as its status), with the server's certificate
// checked against the system's authorities for https. The body is decompressed before the size check.
FetchResult httpGet(const Url &url, const FetchLimits &limits);

} // namespace noonstride::server
