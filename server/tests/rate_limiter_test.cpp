// Per-client allowance of requests, on a clock the test moves.
#include "rate_limiter.h"

#include <gtest/gtest.h>

using namespace noonstride::server;

namespace {

// The limiter allows 3 requests per 60 seconds, so one request's allowance returns every 20
// seconds. Client "a" spends all 3 at once and its fourth is refused, while "b" has its own
// allowance. At 19 seconds "a" is still refused; at 20 seconds one allowance is back, so one
// request passes and the next fails. After 600 more seconds only 3 requests pass again, because
// saved allowance stops at 3.
TEST(RateLimiter, AllowanceComesBackOverTheWindow)
{
    struct Step
    {
        int advanceSeconds;
        const char *client;
        bool allowed;
    };
    // 3 per minute: one comes back every 20 seconds, never more than 3 saved up.
    const Step steps[] = {
        {0, "a", true}, {0, "a", true},  {0, "a", true},   {0, "a", false}, {0, "b", true}, {19, "a", false},
        {1, "a", true}, {0, "a", false}, {600, "a", true}, {0, "a", true},  {0, "a", true}, {0, "a", false},
    };
    // The lambda captures `now` by reference, so each `now +=` below moves the limiter's clock
    // without any real waiting.
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    RateLimiter limiter(3, std::chrono::seconds(60), [&] { return now; });
    int index = 0;
    for (const Step &step : steps) {
        // Numbers each step, so a failing expectation shows which row of the table it came from.
        SCOPED_TRACE(index++);
        now += std::chrono::seconds(step.advanceSeconds);
        EXPECT_EQ(limiter.allow(step.client), step.allowed);
    }
}

// With 2 requests per 60 seconds, one allowance returns every 30 seconds. Right after both are
// spent, the wait is 30 seconds; 25 seconds later it is 5. A client that has used nothing is
// expected to get 1, not 0.
TEST(RateLimiter, RetryAfterSaysWhenTheNextRequestIsAllowed)
{
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    RateLimiter limiter(2, std::chrono::seconds(60), [&] { return now; });
    EXPECT_TRUE(limiter.allow("a"));
    EXPECT_TRUE(limiter.allow("a"));
    EXPECT_FALSE(limiter.allow("a"));
    EXPECT_EQ(limiter.retryAfterSeconds("a"), 30);
    now += std::chrono::seconds(25);
    EXPECT_EQ(limiter.retryAfterSeconds("a"), 5);
    EXPECT_EQ(limiter.retryAfterSeconds("fresh"), 1);
}

} // namespace
