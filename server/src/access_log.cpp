/*
 * Turns each answered request into one compact JSON line, stamped with the current UTC time to the
 * millisecond, and writes it to the stream given at construction. A null stream makes record do
 * nothing, and the mutex keeps lines from concurrent calls whole.
 */
#include "access_log.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace noonstride::server {

namespace {

std::string utcNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char result[40];
    std::snprintf(result, sizeof result, "%s.%03dZ", text, static_cast<int>(millis));
    return result;
}

} // namespace

void AccessLog::record(const std::string &client, const std::string &method, const std::string &path,
                       int status, std::size_t bytes)
{
    if (m_out == nullptr)
        return;
    const nlohmann::ordered_json line{{"time", utcNow()}, {"client", client}, {"method", method},
                                      {"path", path},     {"status", status}, {"bytes", bytes}};
    // The replace handler turns invalid UTF-8 from a client-sent path into U+FFFD instead of
    // throwing, so a bad path cannot stop the line being written.
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    const std::lock_guard lock(m_mutex);
    *m_out << text << '\n' << std::flush;
}

} // namespace noonstride::server
