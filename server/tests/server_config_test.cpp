// The server's configuration from a file, the environment and the command line.
#include "server_config.h"
#include "test_support.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace noonstride::server;
using namespace noonstride::server::test;

namespace {

// Gives the defaults a HOME, from which the data folder is worked out.
const Environment home{{"HOME", "/home/hanako"}};

// Also expects the parse to mean "run" rather than help or version. A ConfigError would escape and
// fail the calling test.
ServerConfig parse(const std::vector<std::string> &arguments, Environment environment = home)
{
    const ParsedCommandLine parsed = parseCommandLine(arguments, environment);
    EXPECT_EQ(parsed.action, CommandLineAction::run);
    return parsed.config;
}

TEST(ServerConfig, Defaults)
{
    const ServerConfig config = parse({});
    EXPECT_EQ(config.listen.host, "127.0.0.1");
    EXPECT_EQ(config.listen.port, 8080);
    EXPECT_TRUE(config.googleClientIds.empty());
    EXPECT_TRUE(config.yahooAppId.empty());
    // The default keys URL shows its implicit https port 443 explicitly after parsing.
    EXPECT_EQ(config.googleKeysUrl.toString(), "https://www.googleapis.com:443/oauth2/v3/certs");
    EXPECT_EQ(config.yahooEndpoint.host, "map.yahooapis.jp");
    EXPECT_FALSE(config.demo);
    // With only HOME set, the data folder is HOME/.local/share/noonstride-server. When
    // XDG_DATA_HOME is set, it replaces HOME/.local/share.
    EXPECT_EQ(config.dataDir, "/home/hanako/.local/share/noonstride-server");
    EXPECT_EQ(parse({}, {{"HOME", "/h"}, {"XDG_DATA_HOME", "/x/data"}}).dataDir, "/x/data/noonstride-server");
}

// Each case parses its own arguments and environment, then runs its own checks on the result.
TEST(ServerConfig, SettingsAndOptions)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> arguments;
        Environment environment;
        std::function<void(const ServerConfig &)> check;
    };
    const Case cases[] = {
        {"listen on a free port",
         {"--listen", "127.0.0.1:0"},
         home,
         [](const ServerConfig &c) { EXPECT_EQ(c.listen.port, 0); }},
        {"listen as one argument",
         {"--listen=0.0.0.0:443"},
         home,
         [](const ServerConfig &c) {
             EXPECT_EQ(c.listen.host, "0.0.0.0");
             EXPECT_EQ(c.listen.port, 443);
         }},
        {"IPv6 loopback",
         {"--listen", "[::1]:9000"},
         home,
         [](const ServerConfig &c) {
             EXPECT_EQ(c.listen.host, "::1");
             // The brackets are stripped from the host, and ::1 counts as loopback.
             EXPECT_TRUE(c.listen.isLoopback());
         }},
        {"client ids, trimmed, empties skipped",
         {},
         {{"NOONSTRIDE_SERVER_GOOGLE_CLIENT_IDS", " a.apps.googleusercontent.com , ,b "}},
         [](const ServerConfig &c) {
             // The value is split at commas and each piece is trimmed. The empty piece between the
             // two commas is dropped.
             EXPECT_EQ(c.googleClientIds, (std::vector<std::string>{"a.apps.googleusercontent.com", "b"}));
         }},
        {"option wins over environment",
         {"--listen", "127.0.0.1:9"},
         {{"NOONSTRIDE_SERVER_LISTEN", "127.0.0.1:8"}},
         [](const ServerConfig &c) { EXPECT_EQ(c.listen.port, 9); }},
        {"demo by option",
         {"--demo", "--data-dir", "/tmp/d"},
         home,
         [](const ServerConfig &c) {
             EXPECT_TRUE(c.demo);
             EXPECT_EQ(c.dataDir, "/tmp/d");
         }},
        {"demo by environment",
         {},
         {{"NOONSTRIDE_SERVER_DEMO", "1"}, {"HOME", "/h"}},
         [](const ServerConfig &c) { EXPECT_TRUE(c.demo); }},
        {"rate limit and time-out",
         {},
         {{"NOONSTRIDE_SERVER_REQUESTS_PER_MINUTE", "5"}, {"NOONSTRIDE_SERVER_UPSTREAM_TIMEOUT_MS", "2500"}},
         [](const ServerConfig &c) {
             EXPECT_EQ(c.requestsPerMinute, 5);
             EXPECT_EQ(c.upstreamTimeout, std::chrono::milliseconds(2500));
         }},
        {"loopback http endpoints for tests",
         {},
         {{"NOONSTRIDE_SERVER_YAHOO_ENDPOINT", "http://127.0.0.1:9999/search"},
          {"NOONSTRIDE_SERVER_GOOGLE_KEYS_URL", "http://127.0.0.1:9998/certs"}},
         [](const ServerConfig &c) {
             EXPECT_EQ(c.yahooEndpoint.port, 9999);
             // Plain http is accepted here because the host is loopback.
             EXPECT_EQ(c.googleKeysUrl.target, "/certs");
         }},
        {"other variables are not settings",
         {},
         {{"PATH", "/bin"}, {"NOONSTRIDE_CONFIG", "/x"}},
         [](const ServerConfig &c) { EXPECT_FALSE(c.demo); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.check(parse(c.arguments, c.environment));
    }
}

// Every case must throw ConfigError. Any other exception type escapes and fails the test. The
// message must not contain "secret", so the rejected values of the last cases are never echoed
// back.
TEST(ServerConfig, MistakesAreRefusedWithoutTellingSecrets)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> arguments;
        Environment environment;
    };
    const Case cases[] = {
        {"unknown option", {"--port", "80"}, home},
        {"option without value", {"--listen"}, home},
        {"listen without port", {"--listen", "127.0.0.1"}, home},
        {"listen on a host name", {"--listen", "example.com:80"}, home},
        {"port out of range", {"--listen", "127.0.0.1:70000"}, home},
        {"demo on every interface", {"--demo", "--listen", "0.0.0.0:0"}, home},
        {"demo without a data folder", {"--demo"}, {}},
        {"plain http to another host",
         {},
         {{"NOONSTRIDE_SERVER_YAHOO_ENDPOINT", "http://yahoo.example/search"}}},
        {"certificate without key", {}, {{"NOONSTRIDE_SERVER_TLS_CERT", "/etc/cert.pem"}}},
        {"rate limit zero", {}, {{"NOONSTRIDE_SERVER_REQUESTS_PER_MINUTE", "0"}}},
        {"flag not 0 or 1", {}, {{"NOONSTRIDE_SERVER_DEMO", "maybe"}}},
        {"misspelt setting", {}, {{"NOONSTRIDE_SERVER_YAHOO_APPID", "secret-value"}}},
        {"control character in app id", {}, {{"NOONSTRIDE_SERVER_YAHOO_APP_ID", "secret\nvalue"}}},
        {"missing configuration file", {"--config", "/nonexistent/server.conf"}, home},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parseCommandLine(c.arguments, c.environment);
            ADD_FAILURE() << "accepted";
        } catch (const ConfigError &error) {
            EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
        }
    }
}

// Settings are layered: the file first, then the environment, then the options. A later layer
// overrides only the keys it sets. The file allows comments, blank lines, spaces around '=' and
// single or double quotes.
TEST(ServerConfig, FileThenEnvironmentThenOptions)
{
    TempDir dir;
    const auto file = dir.path() / "server.conf";
    std::ofstream(file) << "# deployment\n"
                           "NOONSTRIDE_SERVER_LISTEN = 127.0.0.1:7000\n"
                           "NOONSTRIDE_SERVER_YAHOO_APP_ID=\"from-file\"\n"
                           "NOONSTRIDE_SERVER_GOOGLE_CLIENT_IDS=file-client\n"
                           "\n"
                           "NOONSTRIDE_SERVER_REQUESTS_PER_MINUTE='30'\n";
    const ServerConfig config =
        parse({"--config", file.string(), "--listen", "127.0.0.1:7002"},
              {{"HOME", "/h"}, {"NOONSTRIDE_SERVER_GOOGLE_CLIENT_IDS", "env-client"}});
    // The file says 7000, but the option wins.
    EXPECT_EQ(config.listen.port, 7002);
    EXPECT_EQ(config.yahooAppId, "from-file");
    // The environment replaces the file's list rather than adding to it.
    EXPECT_EQ(config.googleClientIds, std::vector<std::string>{"env-client"});
    EXPECT_EQ(config.requestsPerMinute, 30);

    // Named by the environment instead.
    EXPECT_EQ(parse({}, {{"HOME", "/h"}, {"NOONSTRIDE_SERVER_CONFIG", file.string()}}).listen.port, 7000);

    // Opening the stream again truncates the file, so it now holds only this line.
    std::ofstream(file) << "NOONSTRIDE_SERVER_UNKNOWN=1\n";
    EXPECT_THROW(parseCommandLine({"--config", file.string()}, home), ConfigError);
    std::ofstream(file) << "just words\n";
    // A line without '=' is refused too.
    EXPECT_THROW(parseCommandLine({"--config", file.string()}, home), ConfigError);
}

TEST(ServerConfig, HelpAndVersion)
{
    EXPECT_EQ(parseCommandLine({"--help"}, home).action, CommandLineAction::help);
    // --version wins even when it follows other options.
    EXPECT_EQ(parseCommandLine({"--listen", "1.2.3.4:1", "--version"}, home).action,
              CommandLineAction::version);
    // The help text must mention these keys.
    for (const char *key :
         {config_keys::listen, config_keys::googleClientIds, config_keys::yahooAppId,
          config_keys::tlsCertificate, config_keys::trustForwardedFor, config_keys::dataDir})
        EXPECT_NE(usage().find(key), std::string::npos) << key;
}

// Parsing lowercases the scheme and writes the default port out. An empty path becomes "/", and
// IPv6 brackets stay in the output. Refused: other schemes, user info, fragments, port 0 or ports
// over 65535, a space in the host, an empty host, and a missing scheme.
TEST(Url, ParseTable)
{
    struct Case
    {
        const char *text;
        const char *expected; // toString(), or nullptr when refused
    };
    const Case cases[] = {
        {"https://www.googleapis.com/oauth2/v3/certs", "https://www.googleapis.com:443/oauth2/v3/certs"},
        {"HTTP://127.0.0.1:8080", "http://127.0.0.1:8080/"},
        {"http://[::1]:80/a?b=c", "http://[::1]:80/a?b=c"},
        {"https://h.example?x=1", "https://h.example:443/?x=1"},
        {"ftp://h.example/", nullptr},
        {"https://user@h.example/", nullptr},
        {"https://h.example/#frag", nullptr},
        {"https://h.example:0/", nullptr},
        {"https://h.example:99999/", nullptr},
        {"https://h ex/", nullptr},
        {"https:///path", nullptr},
        {"//h.example/", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = Url::parse(c.text);
        if (c.expected) {
            ASSERT_TRUE(url);
            EXPECT_EQ(url->toString(), c.expected);
        } else {
            EXPECT_FALSE(url);
        }
    }
    EXPECT_TRUE(isLoopbackHost("127.8.9.10"));
    EXPECT_TRUE(isLoopbackHost("::1"));
    EXPECT_TRUE(isLoopbackHost("LocalHost"));
    EXPECT_FALSE(isLoopbackHost("128.0.0.1"));
    EXPECT_FALSE(isLoopbackHost("localhost.example"));
}

} // namespace
