#pragma once

#include "url.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace noonstride::server {

struct ListenAddress
{
    std::string host = "127.0.0.1";
    int port = 8080; // 0: any free port

    // None unless "HOST:PORT" with an IP address (IPv6 in brackets) and a port from 0 to 65535.
    static std::optional<ListenAddress> parse(std::string_view text);
    bool isLoopback() const;
};

// Everything the server is told, from a configuration file, the environment and the command line (in
// that order, later wins). Secrets (the Yahoo application id, the TLS key) are only ever read from
// there; none is built in.
struct ServerConfig
{
    ListenAddress listen;
    // Client ids whose Google ID tokens are accepted (the desktop client of the Google project).
    std::vector<std::string> googleClientIds;
    Url googleKeysUrl = *Url::parse("https://www.googleapis.com/oauth2/v3/certs");
    std::string yahooAppId;
    Url yahooEndpoint = *Url::parse("https://map.yahooapis.jp/search/local/V1/localSearch");
    std::chrono::milliseconds upstreamTimeout{10000};
    // Searches and sign-ins per minute and client address.
    int requestsPerMinute = 60;
    // Behind a reverse proxy on this machine: take the client address from X-Forwarded-For.
    bool trustForwardedFor = false;
    std::filesystem::path tlsCertificate;
    std::filesystem::path tlsKey;
    // Where the demo keeps its signing key and its sign-ins.
    std::filesystem::path dataDir;
    bool demo = false;
    // A catalogue file instead of the one compiled in.
    std::filesystem::path demoCatalogue;
};

// Bad configuration: the message says which setting and why (never its value when it is a secret).
class ConfigError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the command line asked for besides running the server.
enum class CommandLineAction
{
    run,
    help,
    version,
};

struct ParsedCommandLine
{
    CommandLineAction action = CommandLineAction::run;
    ServerConfig config;
};

// The environment variables and file keys, and the command-line options, each documented in usage().
namespace config_keys {
inline constexpr const char *listen = "NOONSTRIDE_SERVER_LISTEN";
inline constexpr const char *googleClientIds = "NOONSTRIDE_SERVER_GOOGLE_CLIENT_IDS";
inline constexpr const char *googleKeysUrl = "NOONSTRIDE_SERVER_GOOGLE_KEYS_URL";
inline constexpr const char *yahooAppId = "NOONSTRIDE_SERVER_YAHOO_APP_ID";
inline constexpr const char *yahooEndpoint = "NOONSTRIDE_SERVER_YAHOO_ENDPOINT";
inline constexpr const char *upstreamTimeoutMs = "NOONSTRIDE_SERVER_UPSTREAM_TIMEOUT_MS";
inline constexpr const char *requestsPerMinute = "NOONSTRIDE_SERVER_REQUESTS_PER_MINUTE";
inline constexpr const char *trustForwardedFor = "NOONSTRIDE_SERVER_TRUST_FORWARDED_FOR";
inline constexpr const char *tlsCertificate = "NOONSTRIDE_SERVER_TLS_CERT";
inline constexpr const char *tlsKey = "NOONSTRIDE_SERVER_TLS_KEY";
inline constexpr const char *dataDir = "NOONSTRIDE_SERVER_DATA_DIR";
inline constexpr const char *demo = "NOONSTRIDE_SERVER_DEMO";
inline constexpr const char *demoCatalogue = "NOONSTRIDE_SERVER_DEMO_CATALOGUE";
} // namespace config_keys

using Environment = std::map<std::string, std::string>;

// "KEY=value" lines; blank lines and lines starting with "#" are skipped, spaces around key and value
// trimmed, a value in matching double or single quotes unquoted (as systemd's EnvironmentFile reads).
std::map<std::string, std::string> parseConfigFile(std::string_view text);

// The NOONSTRIDE_SERVER_* variables of the process environment.
Environment serverEnvironment();

// Builds the configuration: `--config FILE` (or NOONSTRIDE_SERVER_CONFIG) first, then `environment`,
// then the other options. The data folder defaults to $XDG_DATA_HOME/noonstride-server (or
// ~/.local/share/noonstride-server). Fails with ConfigError.
ParsedCommandLine parseCommandLine(const std::vector<std::string> &arguments, const Environment &environment);

std::string usage();

} // namespace noonstride::server
