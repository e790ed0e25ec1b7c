#pragma once

// Shared by the server's tests: HTTP stand-ins on 127.0.0.1, a test signing key and tokens, the server
// running in this process, and a settable clock.
#include "id_token_verifier.h"
#include "json_web_key_set.h"
#include "server_app.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <httplib.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace noonstride::server::test {

using Json = nlohmann::json;

// A clock the test moves by hand.
class ManualClock
{
public:
    ManualClock() : m_now(std::chrono::system_clock::now()) {}
    std::chrono::system_clock::time_point now() const { return m_now.load(); }
    void advance(std::chrono::seconds by) { m_now = m_now.load() + by; }
    Clock function()
    {
        return [this] { return now(); };
    }

private:
    std::atomic<std::chrono::system_clock::time_point> m_now;
};

// An httplib::Server on 127.0.0.1 and a free port, serving on its own thread until destroyed.
class LoopbackServer
{
public:
    LoopbackServer();
    virtual ~LoopbackServer();
    // Call once the routes are set.
    void start();
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int port() const { return m_port; }
    httplib::Server &http() { return m_server; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// Publishes a JWK Set at /certs, counting the fetches; it can be told to fail.
class KeyEndpoint : public LoopbackServer
{
public:
    KeyEndpoint();
    void publish(const Json &jwks, std::string cacheControl = "public, max-age=3600");
    void failWith(int status);
    int fetches() const { return m_fetches; }
    Url url() const { return *Url::parse(baseUrl() + "/certs"); }

private:
    std::mutex m_mutex;
    std::string m_body;
    std::string m_cacheControl;
    int m_status = 200;
    std::atomic<int> m_fetches{0};
};

// Temporary folder removed at the end.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path &path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// One RSA key for the whole test program: generating keys is the slow part.
const SigningKey &testKey();
const SigningKey &otherTestKey();

// base64url JSON parts, for tokens that no library would sign.
std::string unsignedToken(const Json &header, const Json &claims);
// HS256 over header and claims, with the given bytes as the HMAC secret.
std::string hmacToken(const Json &claims, const std::string &secret, const std::string &keyId);
// The PEM text of a public key (what "HS256 with the public key as secret" attacks use).
std::string publicKeyPem(const SigningKey &key);

// ServerApp bound to 127.0.0.1:0 and serving on its own thread; ready when constructed.
class RunningServer
{
public:
    RunningServer(ServerConfig config, ServerDependencies dependencies);
    ~RunningServer();
    ServerApp &app() { return m_app; }
    const std::string &baseUrl() const { return m_baseUrl; }
    httplib::Client client() const;

private:
    ServerApp m_app;
    std::string m_baseUrl;
    std::thread m_thread;
};

// A configuration for a test server on a free loopback port.
ServerConfig testConfig();
// Dependencies without log output.
ServerDependencies quietDependencies();

} // namespace noonstride::server::test
