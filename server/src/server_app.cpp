/*
 * Runs the HTTP service. The constructor only stores the configuration and builds the access log
 * and the rate limiter. bind() creates a plain or TLS server, picks the identity issuers and the
 * search backend by demo mode, builds the token verifier and installs the routes. run() then
 * serves until stop(). Sign-ins and searches share one rate limiter, keyed by route plus client
 * address. Handler errors and exceptions end as JSON bodies, and each answer is logged with the
 * same client address the limiter saw.
 */
#include "server_app.h"

#include "demo_catalogue.h"
#include "secure_random.h"

#include <fstream>
#include <httplib.h>
#include <sstream>

namespace noonstride::server {

namespace {

using Json = nlohmann::json;

constexpr const char *authPath = "/auth/google";
constexpr const char *searchPath = "/yahoo/localSearch";

// The replace handler substitutes invalid UTF-8 in strings instead of throwing while dumping, so
// text taken from a token or provider cannot make the reply itself fail.
void sendJson(httplib::Response &response, int status, const Json &body)
{
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void sendError(httplib::Response &response, int status, const char *error, const std::string &message)
{
    sendJson(response, status, Json{{"error", error}, {"message", message}});
}

// Supplies the error code for the fallback error handler. Statuses not listed fall back by class:
// 502 gives "server_error" and 401 gives "request_error".
const char *errorName(int status)
{
    switch (status) {
    case 400:
        return "bad_request";
    case 404:
        return "not_found";
    case 405:
        return "method_not_allowed";
    case 413:
        return "payload_too_large";
    case 414:
        return "uri_too_long";
    case 429:
        return "too_many_requests";
    case 503:
        return "unavailable";
    default:
        return status >= 500 ? "server_error" : "request_error";
    }
}

std::string readWholeFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string hostForUrl(const std::string &host)
{
    // IPv6 literals contain colons, so they are bracketed to form host:port, for example "::1"
    // becomes "[::1]".
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

} // namespace

// m_config and m_dependencies are declared before m_accessLog and m_rateLimiter, so they are
// already built when used here. The 60 s window makes requestsPerMinute the bucket size.
ServerApp::ServerApp(ServerConfig config, ServerDependencies dependencies)
    : m_config(std::move(config)), m_dependencies(std::move(dependencies)),
      m_accessLog(m_dependencies.accessLog),
      m_rateLimiter(m_config.requestsPerMinute, std::chrono::seconds(60), m_dependencies.steadyClock)
{
}

ServerApp::~ServerApp()
{
    if (m_server)
        m_server->stop();
}

std::string ServerApp::bind()
{
    // Configuration parsing only accepts a certificate together with a key, so a certificate alone
    // is enough to choose TLS.
    const bool tls = !m_config.tlsCertificate.empty();
    if (tls) {
        auto server =
            std::make_unique<httplib::SSLServer>(m_config.tlsCertificate.c_str(), m_config.tlsKey.c_str());
        if (!server->is_valid())
            throw std::runtime_error("the TLS certificate or key cannot be read");
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    // Enough workers that a few searches waiting on a slow Yahoo do not hold up the sign-ins.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(workerThreads); };
    m_server->set_payload_max_length(maxBodyBytes);
    m_server->set_read_timeout(std::chrono::seconds(10));
    m_server->set_write_timeout(std::chrono::seconds(10));
    m_server->set_keep_alive_timeout(5);

    const ListenAddress &listen = m_config.listen;
    int port = listen.port;
    // Port 0 lets the system pick a free port. The port actually bound goes into the base URL,
    // which is how callers learn it.
    if (port == 0) {
        port = m_server->bind_to_any_port(listen.host);
        if (port < 0)
            throw std::runtime_error("cannot listen on " + listen.host);
    } else if (!m_server->bind_to_port(listen.host, port)) {
        throw std::runtime_error("cannot listen on " + hostForUrl(listen.host) + ":" + std::to_string(port));
    }
    m_baseUrl =
        std::string(tls ? "https" : "http") + "://" + hostForUrl(listen.host) + ":" + std::to_string(port);

    std::vector<TrustedIssuer> issuers;
    if (!m_config.googleClientIds.empty())
        issuers.push_back(googleIssuer(m_config.googleClientIds, m_config.googleKeysUrl));
    // The demo provider's issuer is this server's own base URL, so it can only be built after
    // binding. Demo mode also replaces the upstream search with the catalogue.
    if (m_config.demo) {
        m_demo = std::make_unique<DemoProvider>(DemoProvider::Options{
            .issuer = m_baseUrl, .dataDir = m_config.dataDir, .clock = m_dependencies.clock});
        issuers.push_back(m_demo->trustedIssuer());
        // An empty catalogue path means the embedded catalogue. A named file that cannot be read
        // makes bind() throw.
        const std::string catalogue = m_config.demoCatalogue.empty() ? std::string(embeddedDemoCatalogue)
                                                                     : readWholeFile(m_config.demoCatalogue);
        m_search = std::make_unique<DemoCatalogue>(DemoCatalogue::fromJson(catalogue));
    } else {
        m_search = std::make_unique<YahooSearchProxy>(YahooSearchProxy::Options{
            .endpoint = m_config.yahooEndpoint,
            .appId = m_config.yahooAppId,
            .limits = {.connectTimeout = m_config.upstreamTimeout,
                       .readTimeout = m_config.upstreamTimeout,
                       .maxBodyBytes = 2 * 1024 * 1024},
        });
        if (m_config.yahooAppId.empty())
            *m_dependencies.messages
                << "noonstride-server: no Yahoo application id is set: searches answer 503\n";
    }
    // With no issuers the verifier is still built, and every sign-in is refused.
    if (issuers.empty())
        *m_dependencies.messages
            << "noonstride-server: no Google client id is set: every sign-in is refused\n";
    if (!tls && !listen.isLoopback())
        *m_dependencies.messages << "noonstride-server: serving plain HTTP on " << listen.host
                                 << ": put a TLS reverse proxy in front of it\n";
    m_verifier = std::make_unique<IdTokenVerifier>(IdTokenVerifier::Options{
        .issuers = std::move(issuers),
        .clockSkew = std::chrono::seconds(60),
        .minRefetchInterval = m_dependencies.keyRefetchInterval,
        .clock = m_dependencies.clock,
    });
    // Routes go in last because their handlers use m_verifier, m_search and m_demo, which exist
    // only from here on.
    installRoutes();
    return m_baseUrl;
}

bool ServerApp::run()
{
    // Before bind() there is no server, so run() returns false instead of serving.
    return m_server && m_server->listen_after_bind();
}

void ServerApp::stop()
{
    if (m_server)
        m_server->stop();
}

std::string ServerApp::clientAddress(const httplib::Request &request) const
{
    // X-Forwarded-For is honoured only when configured and only from a loopback peer. Otherwise a
    // remote client could choose its own rate-limit key.
    if (m_config.trustForwardedFor && isLoopbackHost(request.remote_addr) &&
        request.has_header("X-Forwarded-For")) {
        // The proxy appends the address it saw: the last entry is the one to trust.
        const std::string forwarded = request.get_header_value("X-Forwarded-For");
        // Takes the text after the last comma, so "a, b" gives " b", which is then trimmed to "b".
        std::string last =
            forwarded.substr(forwarded.rfind(',') == std::string::npos ? 0 : forwarded.rfind(',') + 1);
        // An all-space entry is cleared by the first erase (npos), and the second erase then
        // starts at 0, leaving it empty. An empty entry falls back to the socket address.
        last.erase(0, last.find_first_not_of(' '));
        last.erase(last.find_last_not_of(' ') + 1);
        // 45 characters is the longest written IPv6 address. Anything longer falls back to the
        // socket address.
        if (!last.empty() && last.size() <= 45)
            return last;
    }
    return request.remote_addr;
}

void ServerApp::installRoutes()
{
    httplib::Server &server = *m_server;

    server.Get("/healthz", [](const httplib::Request &, httplib::Response &response) {
        sendJson(response, 200, Json{{"status", "ok"}});
    });

    server.Post(authPath, [this](const httplib::Request &request, httplib::Response &response) {
        const std::string client = clientAddress(request);
        // The "auth " and "search " prefixes give each route its own budget of requestsPerMinute
        // per address.
        if (!m_rateLimiter.allow("auth " + client)) {
            response.set_header("Retry-After",
                                std::to_string(m_rateLimiter.retryAfterSeconds("auth " + client)));
            return sendError(response, 429, "too_many_requests", "Too many sign-ins from this address.");
        }
        // With exceptions off, malformed JSON parses to a discarded value, which is not an object
        // and so takes the 400 path below.
        const Json body = Json::parse(request.body, nullptr, false);
        const auto token = body.is_object() ? body.find("idToken") : body.end();
        if (!body.is_object() || token == body.end() || !token->is_string() ||
            token->get<std::string>().empty())
            return sendError(response, 400, "invalid_request", "The body must be {\"idToken\": \"...\"}.");

        // Rejections carry the verifier's reason. A key fetch failure is reported as 503, not
        // blamed on the token.
        const IdTokenVerification result = m_verifier->verify(token->get<std::string>());
        switch (result.outcome) {
        case IdTokenVerification::Outcome::rejected:
            return sendError(response, 401, "invalid_token",
                             "The ID token was not accepted: " + result.reason);
        case IdTokenVerification::Outcome::keysUnavailable:
            return sendError(response, 503, "keys_unavailable",
                             "The identity provider's keys cannot be fetched.");
        case IdTokenVerification::Outcome::accepted:
            break;
        }
        const VerifiedIdentity &identity = result.identity;
        // Opaque and not kept: the program carries no session to this server yet.
        sendJson(
            response, 200,
            Json{{"user",
                  {{"id", identity.subject}, {"email", identity.email ? Json(*identity.email) : Json()}}},
                 {"sessionToken", randomToken(32)}});
    });

    server.Get(searchPath, [this](const httplib::Request &request, httplib::Response &response) {
        const std::string client = clientAddress(request);
        // A search refusal uses the upstream error shape rather than sendError, so the program's
        // client reads it as it reads upstream errors.
        if (!m_rateLimiter.allow("search " + client)) {
            response.status = 429;
            response.set_header("Retry-After",
                                std::to_string(m_rateLimiter.retryAfterSeconds("search " + client)));
            const SearchReply reply =
                searchError(429, "Too many searches from this address; try again shortly.");
            response.set_content(reply.body, reply.contentType);
            return;
        }
        const SearchReply reply = m_search->search(request.params);
        response.status = reply.status;
        response.set_header("Cache-Control", "no-store");
        response.set_content(reply.body, reply.contentType);
    });

    // The demo provider's routes share this server, its pool, its error handler and its logger.
    if (m_demo)
        m_demo->installRoutes(server);

    // Only answers left without a body get one, with errorName as both code and message. Bodies
    // set by the routes above are kept.
    server.set_error_handler([](const httplib::Request &, httplib::Response &response) {
        if (response.body.empty())
            sendError(response, response.status, errorName(response.status), errorName(response.status));
    });
    // A std::exception's text is logged. Anything else is swallowed silently. Either way the
    // client sees the same 500 body.
    server.set_exception_handler(
        [this](const httplib::Request &, httplib::Response &response, std::exception_ptr error) {
            try {
                if (error)
                    std::rethrow_exception(error);
            } catch (const std::exception &exception) {
                *m_dependencies.messages << "noonstride-server: request failed: " << exception.what() << '\n';
            } catch (...) {
            }
            sendError(response, 500, "server_error", "The server failed to answer.");
        });
    // clientAddress is computed again here so the log shows the same address the rate limiter
    // used.
    server.set_logger([this](const httplib::Request &request, const httplib::Response &response) {
        m_accessLog.record(clientAddress(request), request.method, request.path, response.status,
                           response.body.size());
    });
}

} // namespace noonstride::server
