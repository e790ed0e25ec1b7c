/*
 * Rate-limits each client key with a token bucket kept in a map under one mutex. allow() and
 * retryAfterSeconds() both lock and then call refill(), which tops the bucket up for the time
 * passed before any decision is made. A new client starts with a full bucket. Once the map holds
 * the tracking cap, allow() first drops clients that have been idle for a whole window.
 */
#include "rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace noonstride::server {

namespace {
constexpr std::size_t maxTrackedClients = 10000;
}

RateLimiter::RateLimiter(int limit, std::chrono::seconds window, Clock clock)
    : m_limit(std::max(1, limit)), m_window(std::max(window, std::chrono::seconds(1))),
      m_clock(std::move(clock))
{
}

RateLimiter::Bucket &RateLimiter::refill(const std::string &client, std::chrono::steady_clock::time_point now)
{
    auto [it, inserted] = m_buckets.try_emplace(client, Bucket{m_limit, now});
    Bucket &bucket = it->second;
    if (!inserted) {
        const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
        // Tokens return in proportion to elapsed time: with limit 60 and a 60 s window, 2.5 s idle
        // adds 2.5 tokens, capped at the limit.
        bucket.tokens = std::min(m_limit, bucket.tokens + elapsed * m_limit / m_window.count());
        bucket.updated = now;
    }
    return bucket;
}

void RateLimiter::forgetIdleClients(std::chrono::steady_clock::time_point now)
{
    // A client idle for a whole window has its full bucket back: forgetting it changes nothing.
    std::erase_if(m_buckets, [&](const auto &entry) { return now - entry.second.updated >= m_window; });
}

bool RateLimiter::allow(const std::string &client)
{
    const std::lock_guard lock(m_mutex);
    const auto now = m_clock();
    if (m_buckets.size() >= maxTrackedClients)
        forgetIdleClients(now);
    Bucket &bucket = refill(client, now);
    // A refusal takes nothing, so the bucket keeps filling while a client is refused.
    if (bucket.tokens < 1.0)
        return false;
    bucket.tokens -= 1.0;
    return true;
}

int RateLimiter::retryAfterSeconds(const std::string &client)
{
    const std::lock_guard lock(m_mutex);
    const Bucket &bucket = refill(client, m_clock());
    const double missing = std::max(0.0, 1.0 - bucket.tokens);
    // With 0.25 tokens, limit 60 and a 60 s window, 0.75 is missing, which is 0.75 s, rounded up
    // to 1.
    return std::max(1, static_cast<int>(std::ceil(missing * m_window.count() / m_limit)));
}

} // namespace noonstride::server
