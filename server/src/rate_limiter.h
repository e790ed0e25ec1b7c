#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace noonstride::server {

// Per-client token buckets: each client may send `limit` requests at once, and gets them back evenly
// over `window`. Idle clients are forgotten. Safe to call from several threads.
class RateLimiter
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    RateLimiter(
        int limit, std::chrono::seconds window,
        Clock clock = [] { return std::chrono::steady_clock::now(); });

    // True when `client` may go on; a refused request costs nothing.
    bool allow(const std::string &client);
    // Seconds until `client` may send its next request (at least 1).
    int retryAfterSeconds(const std::string &client);

private:
    struct Bucket
    {
        double tokens = 0;
        std::chrono::steady_clock::time_point updated;
    };
    Bucket &refill(const std::string &client, std::chrono::steady_clock::time_point now);
    void forgetIdleClients(std::chrono::steady_clock::time_point now);

    const double m_limit;
    const std::chrono::duration<double> m_window;
    const Clock m_clock;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
};

} // namespace noonstride::server
