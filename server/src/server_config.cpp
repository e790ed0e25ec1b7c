/*
 * Builds the server settings from three layers, a KEY=value file, NOONSTRIDE_SERVER_ environment
 * variables and command-line options, applied in that order so later layers overwrite earlier
 * ones. parseCommandLine collects the options first and then passes each key to apply(), which
 * checks and converts the value and throws ConfigError on anything it rejects. After the layers
 * come rules that span several settings, and the data folder gets its default. serverEnvironment
 * copies only the variables this parsing reads from the process environment.
 */
#include "server_config.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

// environ is the POSIX process environment array, ended by a null entry.
extern char **environ;

namespace noonstride::server {

namespace {

namespace keys = config_keys;

constexpr const char *configFileVariable = "NOONSTRIDE_SERVER_CONFIG";
constexpr std::size_t maxConfigFileBytes = 64 * 1024;

std::string trim(std::string_view text)
{
    // Casting to unsigned char keeps std::isspace defined for bytes above 127. An all-space text
    // leaves begin at or past end and yields an empty string.
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    const auto begin = std::ranges::find_if(text, notSpace);
    const auto end = std::find_if(text.rbegin(), text.rend(), notSpace).base();
    return begin < end ? std::string(begin, end) : std::string();
}

// The comparison ignores case and an empty value means false: "YES" gives true, "2" throws.
bool parseBool(const std::string &key, const std::string &value)
{
    std::string lower = value;
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "1" || lower == "true" || lower == "yes" || lower == "on")
        return true;
    if (lower == "0" || lower == "false" || lower == "no" || lower == "off" || lower.empty())
        return false;
    throw ConfigError(key + " must be 1 or 0");
}

int parseIntegerIn(const std::string &key, const std::string &value, int low, int high)
{
    int number = 0;
    // from_chars must consume the whole text and takes no leading '+' or spaces, so "12ms" and "
    // 12" throw. An out-of-range value is reported as an error and throws too.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < low || number > high)
        throw ConfigError(key + " must be a whole number from " + std::to_string(low) + " to " +
                          std::to_string(high));
    return number;
}

Url parseServiceUrl(const std::string &key, const std::string &value)
{
    const auto url = Url::parse(value);
    // Only URLs that Url::parse reads and isSecureOrLoopback accepts pass. The message describes
    // these as https, or plain http to this machine.
    if (!url || !isSecureOrLoopback(*url))
        throw ConfigError(key + " must be an https URL (plain http only to this machine)");
    return *url;
}

std::vector<std::string> parseClientIds(const std::string &value)
{
    std::vector<std::string> ids;
    std::stringstream list(value);
    std::string item;
    // Empty items are skipped, so "a,,b," gives two ids. Each id must be printable ASCII without
    // spaces and at most 256 characters.
    while (std::getline(list, item, ',')) {
        item = trim(item);
        if (item.empty())
            continue;
        const bool printable = std::ranges::all_of(item, [](unsigned char c) { return c > ' ' && c < 0x7f; });
        if (!printable || item.size() > 256)
            throw ConfigError(std::string(keys::googleClientIds) + " must be client ids separated by commas");
        ids.push_back(item);
    }
    return ids;
}

std::string readConfigFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ConfigError("cannot read the configuration file " + path);
    // Reading one byte past the limit detects an oversized file without reading all of it. A file
    // of exactly 64 KiB is still accepted.
    std::string text(maxConfigFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > maxConfigFileBytes)
        throw ConfigError("the configuration file " + path + " is too large");
    return text;
}

void apply(ServerConfig &config, const std::string &key, const std::string &value)
{
    // Every known key has a branch. Any other prefixed key throws, so a misspelt setting fails
    // instead of being ignored.
    if (key == keys::listen) {
        const auto listen = ListenAddress::parse(value);
        if (!listen)
            throw ConfigError(key + " must be HOST:PORT with an IP address, such as 127.0.0.1:8080");
        config.listen = *listen;
    } else if (key == keys::googleClientIds) {
        config.googleClientIds = parseClientIds(value);
    } else if (key == keys::googleKeysUrl) {
        config.googleKeysUrl = parseServiceUrl(key, value);
    } else if (key == keys::yahooAppId) {
        // Tab and other control bytes are refused. The id is otherwise taken as it stands and
        // percent-encoded only when a search is sent.
        if (std::ranges::any_of(value, [](unsigned char c) { return c < ' ' || c == 0x7f; }))
            throw ConfigError(key + " holds control characters");
        config.yahooAppId = value;
    } else if (key == keys::yahooEndpoint) {
        config.yahooEndpoint = parseServiceUrl(key, value);
    } else if (key == keys::upstreamTimeoutMs) {
        // Accepts from 100 ms to two minutes, and the same value serves as both the connect and
        // the read timeout.
        config.upstreamTimeout = std::chrono::milliseconds(parseIntegerIn(key, value, 100, 120000));
    } else if (key == keys::requestsPerMinute) {
        config.requestsPerMinute = parseIntegerIn(key, value, 1, 1000000);
    } else if (key == keys::trustForwardedFor) {
        config.trustForwardedFor = parseBool(key, value);
    } else if (key == keys::tlsCertificate) {
        // The paths are stored unchecked. bind() reads the files and fails there if they cannot be
        // used.
        config.tlsCertificate = value;
    } else if (key == keys::tlsKey) {
        config.tlsKey = value;
    } else if (key == keys::dataDir) {
        config.dataDir = value;
    } else if (key == keys::demo) {
        config.demo = parseBool(key, value);
    } else if (key == keys::demoCatalogue) {
        config.demoCatalogue = value;
    } else {
        throw ConfigError("unknown setting " + key);
    }
}

bool isSettingKey(const std::string &key)
{
    // The variable naming the file is excluded, so it is never passed to apply(). As a key inside
    // the file it is reported as unknown.
    return key.starts_with("NOONSTRIDE_SERVER_") && key != configFileVariable;
}

std::filesystem::path defaultDataDir(const Environment &environment)
{
    const auto xdg = environment.find("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only as an absolute path. Without it and HOME the result is empty,
    // which the demo later rejects.
    if (xdg != environment.end() && !xdg->second.empty() && xdg->second.starts_with('/'))
        return std::filesystem::path(xdg->second) / "noonstride-server";
    const auto home = environment.find("HOME");
    if (home != environment.end() && !home->second.empty())
        return std::filesystem::path(home->second) / ".local/share/noonstride-server";
    return {};
}

} // namespace

std::optional<ListenAddress> ListenAddress::parse(std::string_view text)
{
    // Splitting at the last colon leaves IPv6 colons in the host: "[::1]:8080" gives host "::1".
    // An unbracketed "::1:80" is then tried as IPv4 and refused, as are host names.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string host(text.substr(0, colon));
    const std::string_view portText = text.substr(colon + 1);
    int port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // Port 0 is accepted here and means any free port when binding.
    if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() || port < 0 ||
        port > 65535)
        return std::nullopt;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        in6_addr v6{};
        if (inet_pton(AF_INET6, host.c_str(), &v6) != 1)
            return std::nullopt;
    } else {
        in_addr v4{};
        if (inet_pton(AF_INET, host.c_str(), &v4) != 1)
            return std::nullopt;
    }
    return ListenAddress{.host = host, .port = port};
}

bool ListenAddress::isLoopback() const
{
    return isLoopbackHost(host);
}

std::map<std::string, std::string> parseConfigFile(std::string_view text)
{
    std::map<std::string, std::string> values;
    std::stringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        line = trim(line);
        // Blank lines and lines starting with '#' or ';' are skipped after trimming.
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        const auto equals = line.find('=');
        // The message quotes only the start of the line, up to the first space or '='.
        if (equals == std::string::npos || equals == 0)
            throw ConfigError("configuration line without KEY=value: " +
                              line.substr(0, line.find_first_of(" =")));
        std::string value = trim(line.substr(equals + 1));
        // One pair of matching quotes is removed: 'x' gives x, while a value opening with " and
        // closing with ' keeps both.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // Keys are trimmed, so "KEY = v" works. A repeated key keeps its last value. The map is
        // sorted, so keys are applied in name order, not file order.
        values[trim(line.substr(0, equals))] = value;
    }
    return values;
}

Environment serverEnvironment()
{
    Environment environment;
    // environ may be null, which is checked. Splitting at the first '=' keeps any later '=' in the
    // value.
    for (char **entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string key(text.substr(0, equals));
        if (key.starts_with("NOONSTRIDE_SERVER_") || key == "HOME" || key == "XDG_DATA_HOME")
            environment.emplace(std::move(key), std::string(text.substr(equals + 1)));
    }
    return environment;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string> &arguments, const Environment &environment)
{
    ParsedCommandLine parsed;
    std::optional<std::string> configFile;
    if (const auto it = environment.find(configFileVariable); it != environment.end() && !it->second.empty())
        configFile = it->second;

    // Options first collected, applied after the file and the environment.
    std::vector<std::pair<std::string, std::string>> options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        std::optional<std::string> inlineValue;
        if (const auto equals = argument.find('=');
            argument.starts_with("--") && equals != std::string::npos) {
            inlineValue = argument.substr(equals + 1);
            argument.resize(equals);
        }
        // Without an inline value, the next argument is consumed by advancing i, so that argument
        // is not parsed as an option.
        const auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= arguments.size())
                throw ConfigError(argument + " needs a value");
            return arguments[++i];
        };
        // Help and version return before anything is read or checked, so later bad options go
        // unreported.
        if (argument == "--help" || argument == "-h") {
            parsed.action = CommandLineAction::help;
            return parsed;
        }
        if (argument == "--version") {
            parsed.action = CommandLineAction::version;
            return parsed;
        }
        if (argument == "--config")
            configFile = value();
        else if (argument == "--listen")
            options.emplace_back(keys::listen, value());
        else if (argument == "--data-dir")
            options.emplace_back(keys::dataDir, value());
        else if (argument == "--demo-catalogue")
            options.emplace_back(keys::demoCatalogue, value());
        else if (argument == "--demo" && !inlineValue)
            options.emplace_back(keys::demo, "1");
        else
            throw ConfigError("unknown option " + argument + " (see --help)");
    }

    ServerConfig &config = parsed.config;
    if (configFile) {
        // The file is read only once every argument has been seen, so --config anywhere on the
        // line replaces the environment's file. Every key in the file must be a setting key.
        for (const auto &[key, value] : parseConfigFile(readConfigFile(*configFile))) {
            if (!isSettingKey(key))
                throw ConfigError("unknown setting " + key + " in " + *configFile);
            apply(config, key, value);
        }
    }
    for (const auto &[key, value] : environment)
        if (isSettingKey(key))
            apply(config, key, value);
    for (const auto &[key, value] : options)
        apply(config, key, value);

    // A certificate without a key, or a key without a certificate, is refused.
    if (config.tlsCertificate.empty() != config.tlsKey.empty())
        throw ConfigError(std::string(keys::tlsCertificate) + " and " + keys::tlsKey + " go together");
    // Checked after all three layers, so no layer can open the demo on a non-loopback address.
    if (config.demo && !config.listen.isLoopback())
        throw ConfigError("the demo signs anyone in: it listens on a loopback address only");
    // The default applies only when no layer set a folder, and it is checked again below for the
    // demo.
    if (config.dataDir.empty())
        config.dataDir = defaultDataDir(environment);
    if (config.demo && config.dataDir.empty())
        throw ConfigError("the demo needs a data folder: set " + std::string(keys::dataDir) +
                          " or --data-dir");
    return parsed;
}

std::string usage()
{
    return R"(Usage: noonstride-server [options]

The Noonstride backend: POST /auth/google checks a Google ID token, GET /yahoo/localSearch forwards a
place search to Yahoo with this server's application id, GET /healthz answers when it runs. With --demo
it also is a local OpenID provider and answers searches from a built-in catalogue of invented places.

Options:
  --listen HOST:PORT     address to listen on (default 127.0.0.1:8080; port 0 takes a free port).
                         The first line printed is "listening on http://HOST:PORT".
  --config FILE          read settings from FILE (KEY=value lines, the keys below)
  --demo                 local demo: OpenID provider for client "noonstride-demo" and place catalogue
  --data-dir DIR         where the demo keeps its signing key and sign-ins
  --demo-catalogue FILE  a catalogue file instead of the built-in one
  --help, --version

Settings (environment variables or keys of the --config file; the environment wins over the file,
options over both):
  NOONSTRIDE_SERVER_LISTEN               as --listen
  NOONSTRIDE_SERVER_GOOGLE_CLIENT_IDS    accepted Google client ids (audiences), comma-separated
  NOONSTRIDE_SERVER_YAHOO_APP_ID         the Yahoo application id used for every search
  NOONSTRIDE_SERVER_TLS_CERT, _TLS_KEY   PEM files to serve HTTPS; without them run behind a TLS proxy
  NOONSTRIDE_SERVER_TRUST_FORWARDED_FOR  1 behind a reverse proxy on this machine (client address from
                                         X-Forwarded-For, for the rate limit)
  NOONSTRIDE_SERVER_REQUESTS_PER_MINUTE  per client address, for searches and sign-ins (default 60)
  NOONSTRIDE_SERVER_UPSTREAM_TIMEOUT_MS  longest wait for Yahoo (default 10000)
  NOONSTRIDE_SERVER_DATA_DIR             as --data-dir (default $XDG_DATA_HOME/noonstride-server)
  NOONSTRIDE_SERVER_DEMO                 1 for --demo
  NOONSTRIDE_SERVER_DEMO_CATALOGUE       as --demo-catalogue
  NOONSTRIDE_SERVER_GOOGLE_KEYS_URL      Google's signing keys (default its published JWK Set)
  NOONSTRIDE_SERVER_YAHOO_ENDPOINT       Yahoo's local search endpoint
  NOONSTRIDE_SERVER_CONFIG               as --config
)";
}

} // namespace noonstride::server
