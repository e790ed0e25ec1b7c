#include "test_support.h"

#include "secure_random.h"

#include <gtest/gtest.h>
#include <random>
#include <rhonabwy.h>

namespace noonstride::server::test {

LoopbackServer::LoopbackServer()
{
    // Binding in the constructor fixes the port, so `baseUrl()` works before `start()`. A result
    // of 0 or less means binding failed.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("no free loopback port");
}

void LoopbackServer::start()
{
    // Registered after the subclass's routes, just before serving begins.
    m_server.Get("/ready",
                 [](const httplib::Request &, httplib::Response &response) { response.status = 204; });
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // A first answer shows the accept loop runs (so stop() will end it).
    httplib::Client client(baseUrl());
    // If this probe fails, `start()` throws and the caller's object is never built.
    if (!client.Get("/ready"))
        throw std::runtime_error("the loopback server does not answer");
}

LoopbackServer::~LoopbackServer()
{
    // Stopping comes first, because `listen_after_bind()` does not return until the server is
    // stopped, and the join would wait forever.
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

KeyEndpoint::KeyEndpoint()
{
    // Each fetch is counted, including those answered with an error status.
    http().Get("/certs", [this](const httplib::Request &, httplib::Response &response) {
        ++m_fetches;
        const std::lock_guard lock(m_mutex);
        response.status = m_status;
        // Without a set value the reply has no Cache-Control header at all.
        if (!m_cacheControl.empty())
            response.set_header("Cache-Control", m_cacheControl);
        response.set_content(m_body, "application/json");
    });
    start();
}

void KeyEndpoint::publish(const Json &jwks, std::string cacheControl)
{
    const std::lock_guard lock(m_mutex);
    m_body = jwks.dump();
    m_cacheControl = std::move(cacheControl);
    // Resets the status, so a publish undoes an earlier `failWith()`.
    m_status = 200;
}

void KeyEndpoint::failWith(int status)
{
    const std::lock_guard lock(m_mutex);
    m_status = status;
    // Leaves any Cache-Control value in place.
    m_body = "{\"error\":\"down\"}";
}

TempDir::TempDir()
{
    std::random_device random;
    // A random suffix keeps concurrent test runs from sharing a folder.
    m_path = std::filesystem::temp_directory_path() / ("noonstride-server-test-" + std::to_string(random()));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(m_path, ignored);
}

const SigningKey &testKey()
{
    // Generated once on first use, then shared by every test in the process.
    static const SigningKey key = SigningKey::generate();
    return key;
}

const SigningKey &otherTestKey()
{
    // Same key id as testKey(): a signature by it must fail, not pick another key.
    static const SigningKey key = [] {
        // Takes a freshly generated private key and gives it testKey's key id. A token it signs
        // then names a known key but fails the signature check.
        Json jwk = Json::parse(SigningKey::generate().privateJson());
        jwk["kid"] = testKey().keyId();
        return SigningKey::fromPrivateJson(jwk.dump());
    }();
    return key;
}

std::string unsignedToken(const Json &header, const Json &claims)
{
    // Header and claims are encoded, joined with '.', and followed by a trailing '.' with an empty
    // signature part.
    return base64Url(header.dump()) + "." + base64Url(claims.dump()) + ".";
}

std::string hmacToken(const Json &claims, const std::string &secret, const std::string &keyId)
{
    jwt_t *jwt = nullptr;
    r_jwt_init(&jwt);
    r_jwt_set_sign_alg(jwt, R_JWA_ALG_HS256);
    r_jwt_set_header_str_value(jwt, "kid", keyId.c_str());
    r_jwt_set_full_claims_json_str(jwt, claims.dump().c_str());
    jwk_t *key = nullptr;
    r_jwk_init(&key);
    r_jwk_import_from_symmetric_key(key, reinterpret_cast<const unsigned char *>(secret.data()),
                                    secret.size());
    char *token = r_jwt_serialize_signed(jwt, key, 0);
    // A failed serialization gives a null pointer, which becomes an empty string. Every rhonabwy
    // object is freed before the error is raised.
    std::string result = token ? token : "";
    r_free(token);
    r_jwk_free(key);
    r_jwt_free(jwt);
    if (result.empty())
        throw std::runtime_error("cannot make an HS256 token");
    return result;
}

std::string publicKeyPem(const SigningKey &key)
{
    jwk_t *jwk = nullptr;
    r_jwk_init(&jwk);
    r_jwk_import_from_json_str(jwk, key.publicJwk().dump().c_str());
    unsigned char pem[4096];
    // On input, `length` is the buffer's size; the export sets it to the length of the PEM.
    std::size_t length = sizeof pem;
    const int status = r_jwk_export_to_pem_der(jwk, R_FORMAT_PEM, pem, &length, 0);
    r_jwk_free(jwk);
    if (status != RHN_OK)
        throw std::runtime_error("cannot export the public key");
    return std::string(reinterpret_cast<const char *>(pem), length);
}

RunningServer::RunningServer(ServerConfig config, ServerDependencies dependencies)
    : m_app(std::move(config), std::move(dependencies))
{
    // Binding before the thread starts fixes the base URL. The health probe then confirms that
    // `run()` is answering.
    m_baseUrl = m_app.bind();
    m_thread = std::thread([this] { m_app.run(); });
    if (!client().Get("/healthz"))
        throw std::runtime_error("the server does not answer");
}

RunningServer::~RunningServer()
{
    // `stop()` is what lets `run()` return, so the join can finish.
    m_app.stop();
    m_thread.join();
}

httplib::Client RunningServer::client() const
{
    httplib::Client client(m_baseUrl);
    // A 30-second read time-out leaves room for slow replies, such as the held upstream in the 504
    // test.
    client.set_read_timeout(std::chrono::seconds(30));
    return client;
}

ServerConfig testConfig()
{
    ServerConfig config;
    // Port 0 lets the system pick a free port. The limit of 100000 keeps the rate limiter from
    // refusing any test that does not set its own.
    config.listen = ListenAddress{.host = "127.0.0.1", .port = 0};
    config.requestsPerMinute = 100000;
    return config;
}

ServerDependencies quietDependencies()
{
    ServerDependencies dependencies;
    // No access log is written. Messages go into one static stream shared by every call.
    dependencies.accessLog = nullptr;
    static std::ostringstream discarded;
    dependencies.messages = &discarded;
    return dependencies;
}

} // namespace noonstride::server::test
