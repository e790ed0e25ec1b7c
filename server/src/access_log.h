#pragma once

#include <mutex>
#include <ostream>
#include <string>

namespace noonstride::server {

// One JSON object per line for every answered request: time (UTC), client address, method, path,
// status and body size. Never the query string, the headers or the body, which carry search words and
// tokens.
class AccessLog
{
public:
    explicit AccessLog(std::ostream *out) : m_out(out) {}

    void record(const std::string &client, const std::string &method, const std::string &path, int status,
                std::size_t bytes);

private:
    std::ostream *m_out;
    std::mutex m_mutex;
};

} // namespace noonstride::server
