#pragma once

#include "access_log.h"
#include "demo_provider.h"
#include "id_token_verifier.h"
#include "rate_limiter.h"
#include "search_proxy.h"
#include "server_config.h"

#include <iostream>
#include <memory>
#include <string>

namespace httplib {
class Server;
struct Request;
} // namespace httplib

namespace noonstride::server {

// What the server takes from its surroundings; tests replace the clocks and the streams.
struct ServerDependencies
{
    Clock clock = [] { return std::chrono::system_clock::now(); };
    RateLimiter::Clock steadyClock = [] { return std::chrono::steady_clock::now(); };
    std::ostream *accessLog = &std::cerr;
    std::ostream *messages = &std::cerr;
    // Shortest time between two fetches of an issuer's keys caused by unknown key ids.
    std::chrono::seconds keyRefetchInterval{30};
};

// The HTTP server: /healthz, POST /auth/google, GET /yahoo/localSearch and, in demo mode, the OpenID
// provider. Requests are served on a pool of threads.
class ServerApp
{
public:
    static constexpr std::size_t maxBodyBytes = 16 * 1024;
    static constexpr std::size_t workerThreads = 32;

    explicit ServerApp(ServerConfig config, ServerDependencies dependencies = {});
    ~ServerApp();
    ServerApp(const ServerApp &) = delete;
    ServerApp &operator=(const ServerApp &) = delete;

    // Opens the listening socket and sets everything up; returns the base URL, such as
    // "http://127.0.0.1:41234". Fails with std::runtime_error.
    std::string bind();
    // Serves until stop(); false when serving failed.
    bool run();
    // From any thread (or a signal-handling thread): stops accepting and ends run().
    void stop();

    const std::string &baseUrl() const { return m_baseUrl; }
    DemoProvider *demoProvider() const { return m_demo.get(); }

private:
    std::string clientAddress(const httplib::Request &request) const;
    void installRoutes();

    ServerConfig m_config;
    ServerDependencies m_dependencies;
    std::unique_ptr<httplib::Server> m_server;
    std::string m_baseUrl;
    AccessLog m_accessLog;
    RateLimiter m_rateLimiter;
    std::unique_ptr<DemoProvider> m_demo;
    std::unique_ptr<IdTokenVerifier> m_verifier;
    std::unique_ptr<PlaceSearchBackend> m_search;
};

} // namespace noonstride::server
