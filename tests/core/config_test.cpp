// The configuration service over an in-test asset bundle, and the bundle compiled into the library.
#include "await_task.h"
#include "records/errors.h"
#include "services/config/local_config_service.h"
#include "services/config/resource_asset_bundle.h"
#include "temp_dir.h"

#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

using namespace noonstride;

namespace {

// Defaults given to every service in these tests except the built-in check. The proxy URL in
// defaultConfig below is not set by any key: it is this apiBaseUrl with /yahoo/localSearch
// appended.
const LocalConfigService::Defaults testDefaults{
    .apiBaseUrl = "https://backend.example",
    .googleWebClientId = "web-client.apps.googleusercontent.com",
    .googleMacosClientId = "desktop-client.apps.googleusercontent.com",
};

// Expected result of load() when no file sets any key: the provider is "yahoo", the API key is
// empty, and the other fields come from testDefaults. The fields are listed in declaration order,
// so the positional LocalConfig in the "every key set" case must use this same order.
const LocalConfig defaultConfig{
    .placeSearchProvider = "yahoo",
    .yahooApiKey = "",
    .yahooProxyBaseUrl = "https://backend.example/yahoo/localSearch",
    .apiBaseUrl = "https://backend.example",
    .googleWebClientId = "web-client.apps.googleusercontent.com",
    .googleMacosClientId = "desktop-client.apps.googleusercontent.com",
};

// Assets held in memory; every path in `unreadable` is listed but fails to load, and a failing
// manifest fails the listing.
class MemoryAssetBundle : public AssetBundle
{
public:
    // Paths in unreadable need not also appear in files. failingManifest affects only listAssets;
    // loadText still serves the files.
    explicit MemoryAssetBundle(QMap<QString, QString> files, QStringList unreadable = {},
                               bool failingManifest = false)
        : m_files(std::move(files)), m_unreadable(std::move(unreadable)), m_failingManifest(failingManifest)
    {
    }

    // The throw happens inside the coroutine body, so tests see it through test::await, as they do
    // for any other load failure.
    QCoro::Task<QStringList> listAssets() override
    {
        if (m_failingManifest)
            throw Failure("manifest unavailable");
        // Readable paths come first, in QMap's sorted order, then the unreadable ones. Because
        // unreadable paths are listed, the service tries to load them and fails.
        co_return m_files.keys() + m_unreadable;
    }

    QCoro::Task<QString> loadText(QString path) override
    {
        // The path is recorded before the check, so failed attempts are counted too. This lets
        // tests see every path the service tried.
        loaded.append(path);
        // A path marked unreadable is refused even if it has content. Any path missing from files
        // is also refused, such as assets/config/.missing.
        if (m_unreadable.contains(path) || !m_files.contains(path))
            throw Failure("cannot load " + path);
        co_return m_files.value(path);
    }

    // Paths passed to loadText, in call order, including failed ones. The field is public so tests
    // can read it directly.
    QStringList loaded;

private:
    QMap<QString, QString> m_files;
    QStringList m_unreadable;
    bool m_failingManifest;
};

// Builds a fresh bundle and service for each call, with no runtime file, and blocks on load(). A
// Failure from the load passes straight to the caller.
LocalConfig loadConfig(const QMap<QString, QString> &files)
{
    MemoryAssetBundle bundle(files);
    LocalConfigService service(bundle, testDefaults);
    return test::await(service.load());
}

// Copies defaultConfig and lets the lambda change a few fields, so each case states only what
// differs from the defaults. Because the parameter is a plain function pointer, only lambdas
// without captures are accepted.
LocalConfig defaultsWith(void (*change)(LocalConfig &))
{
    LocalConfig config = defaultConfig;
    change(config);
    return config;
}

TEST(LocalConfigLoad, FilesGiveTheSettings)
{
    struct Case
    {
        const char *name;
        QMap<QString, QString> files;
        LocalConfig expected;
    };
    // The paths are taken from the service's own constants, so the cases follow the locations the
    // service actually reads.
    const QString env = LocalConfigService::envPath;
    const QString vars = LocalConfigService::varsPath;
    // The cases together fix these rules. .vars overrides .env key by key. YAHOO_API_KEY beats
    // YAHOO_CLIENT_ID whatever the line or file order. An empty YAHOO_API_KEY still counts as set,
    // so it keeps the client id out. Keys are case-sensitive. An empty PLACE_SEARCH_PROVIDER stays
    // empty instead of falling back to "yahoo".
    const Case cases[] = {
        {"no files", {}, defaultConfig},
        {"manifest lists neither file",
         {{"assets/images/logo.png", "x"}, {"assets/config/.env.example", "A=1"}},
         defaultConfig},
        {"empty files", {{env, ""}, {vars, ""}}, defaultConfig},
        {"client id stands in for the api key",
         {{env, "YAHOO_CLIENT_ID=client"}},
         defaultsWith([](LocalConfig &c) { c.yahooApiKey = "client"; })},
        {"api key wins, after the client id",
         {{env, "YAHOO_CLIENT_ID=client\nYAHOO_API_KEY=key"}},
         defaultsWith([](LocalConfig &c) { c.yahooApiKey = "key"; })},
        {"api key wins, before the client id",
         {{env, "YAHOO_API_KEY=key\nYAHOO_CLIENT_ID=client"}},
         defaultsWith([](LocalConfig &c) { c.yahooApiKey = "key"; })},
        {"api key in .env wins over client id in .vars",
         {{env, "YAHOO_API_KEY=key"}, {vars, "YAHOO_CLIENT_ID=client"}},
         defaultsWith([](LocalConfig &c) { c.yahooApiKey = "key"; })},
        {"api key in .vars wins over client id in .env",
         {{env, "YAHOO_CLIENT_ID=client"}, {vars, "YAHOO_API_KEY=key"}},
         defaultsWith([](LocalConfig &c) { c.yahooApiKey = "key"; })},
        {"empty api key in .vars replaces the .env value and keeps the client id out",
         {{env, "YAHOO_API_KEY=key\nYAHOO_CLIENT_ID=client"}, {vars, "YAHOO_API_KEY="}},
         defaultConfig},
        {"empty provider", {{env, "PLACE_SEARCH_PROVIDER="}}, defaultsWith([](LocalConfig &c) {
             // An empty value is kept as written; it does not bring back the default provider.
             c.placeSearchProvider = "";
         })},
        {".vars overrides .env, keys only in one file stay",
         {{env, "PLACE_SEARCH_PROVIDER=mock\nAPI_BASE_URL=https://env.example\nGOOGLE_WEB_CLIENT_ID=env-web"},
          {vars, "API_BASE_URL=https://vars.example\nGOOGLE_MACOS_CLIENT_ID=vars-desktop"}},
         defaultsWith([](LocalConfig &c) {
             // PLACE_SEARCH_PROVIDER and GOOGLE_WEB_CLIENT_ID appear only in .env and survive.
             // API_BASE_URL appears in both files, and the .vars value wins.
             c.placeSearchProvider = "mock";
             c.apiBaseUrl = "https://vars.example";
             c.googleWebClientId = "env-web";
             c.googleMacosClientId = "vars-desktop";
         })},
        {"proxy default stays on the built-in backend when API_BASE_URL is set",
         {{env, "API_BASE_URL=https://other.example"}},
         defaultsWith([](LocalConfig &c) { c.apiBaseUrl = "https://other.example"; })},
        {"every key set",
         {{env,
           "PLACE_SEARCH_PROVIDER=yahoo\nYAHOO_API_KEY=k\nYAHOO_PROXY_BASE_URL=https://p.example/s?a=1&b=2\n"
           "API_BASE_URL=https://a.example\nGOOGLE_WEB_CLIENT_ID=w\nGOOGLE_MACOS_CLIENT_ID=m\n"}},
         LocalConfig{"yahoo", "k", "https://p.example/s?a=1&b=2", "https://a.example", "w", "m"}},
        {"keys compare with letter case",
         {{env, "yahoo_api_key=lower\nPlace_Search_Provider=mock"}},
         defaultConfig},
    };
    // All cases share one EXPECT_EQ, so SCOPED_TRACE attaches the case name to any failure.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadConfig(c.files), c.expected);
    }
}

TEST(LocalConfigLoad, OnlyListedConfigurationFilesAreLoaded)
{
    MemoryAssetBundle bundle({{"assets/config/.vars", "A=1"}, {"assets/config/other", "B=2"}});
    LocalConfigService service(bundle, testDefaults);
    // loadValues returns the raw merged key/value pairs before they are mapped into LocalConfig.
    // .env is absent here, and that is not an error.
    EXPECT_EQ(test::await(service.loadValues()), (ConfigValues{{"A", "1"}}));
    // Only the listed configuration path was attempted. "other" was listed but never loaded, and
    // the unlisted .env was not tried.
    EXPECT_EQ(bundle.loaded, QStringList{"assets/config/.vars"});
}

TEST(LocalConfigLoad, ValuesOfBothFilesAreMergedForOtherSettings)
{
    MemoryAssetBundle bundle({{"assets/config/.env", "GOOGLE_TOKEN_ENDPOINT=https://env.example/token\nX=1"},
                              {"assets/config/.vars", "GOOGLE_TOKEN_ENDPOINT=https://vars.example/token"}});
    LocalConfigService service(bundle, testDefaults);
    // Keys that LocalConfig has no field for still go through the same merge, where .vars wins
    // over .env. Keys found only in .env, like X, are kept.
    EXPECT_EQ(test::await(service.loadValues()),
              (ConfigValues{{"GOOGLE_TOKEN_ENDPOINT", "https://vars.example/token"}, {"X", "1"}}));
}

// Each block covers one failure source: an unreadable .vars, an unreadable .env, and a manifest
// that cannot be listed. In every case load() throws Failure instead of falling back to defaults.
TEST(LocalConfigLoad, UnloadableManifestOrListedFileFailsTheLoad)
{
    {
        MemoryAssetBundle bundle({{"assets/config/.env", "A=1"}}, {"assets/config/.vars"});
        LocalConfigService service(bundle, testDefaults);
        EXPECT_THROW(test::await(service.load()), Failure);
    }
    {
        MemoryAssetBundle bundle({{"assets/config/.vars", "A=1"}}, {"assets/config/.env"});
        LocalConfigService service(bundle, testDefaults);
        EXPECT_THROW(test::await(service.load()), Failure);
    }
    {
        MemoryAssetBundle bundle({}, {}, true);
        LocalConfigService service(bundle, testDefaults);
        EXPECT_THROW(test::await(service.load()), Failure);
    }
}

// A runtime configuration file written into a temporary folder.
QString writeRuntimeFile(const test::TempDir &dir, const QByteArray &content)
{
    // The file name is always the same and the file is truncated on open, so a second call in the
    // same folder replaces the content, which the every-load test relies on. If opening fails,
    // only a non-fatal EXPECT records it and the path is still returned.
    const QString path = dir.filePath(QStringLiteral("noonstride.conf"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
}

TEST(LocalConfigLoad, RuntimeFileWinsOverTheBundledFiles)
{
    struct Case
    {
        const char *name;
        QMap<QString, QString> files;
        QByteArray runtime;
        LocalConfig expected;
    };
    const QString env = LocalConfigService::envPath;
    const QString vars = LocalConfigService::varsPath;
    // The runtime file is the top layer: runtime over .vars over .env. CRLF endings are accepted
    // there, and an empty value replaces a bundled one and keeps YAHOO_CLIENT_ID out, just as in
    // the bundled files.
    const Case cases[] = {
        {"runtime file alone",
         {},
         "API_BASE_URL=http://127.0.0.1:41234\nYAHOO_PROXY_BASE_URL=http://127.0.0.1:41234/yahoo/"
         "localSearch\n"
         "GOOGLE_MACOS_CLIENT_ID=noonstride-demo\n",
         defaultsWith([](LocalConfig &c) {
             c.apiBaseUrl = "http://127.0.0.1:41234";
             // The proxy URL here comes from the file's own YAHOO_PROXY_BASE_URL, not from the
             // API_BASE_URL it also sets.
             c.yahooProxyBaseUrl = "http://127.0.0.1:41234/yahoo/localSearch";
             c.googleMacosClientId = "noonstride-demo";
         })},
        {"over .env and .vars, keys only bundled stay",
         {{env, "API_BASE_URL=https://env.example\nPLACE_SEARCH_PROVIDER=mock"},
          {vars, "API_BASE_URL=https://vars.example\nGOOGLE_WEB_CLIENT_ID=vars-web"}},
         "API_BASE_URL=https://runtime.example\r\n",
         defaultsWith([](LocalConfig &c) {
             // mock comes from .env and vars-web from .vars, because the runtime file sets only
             // API_BASE_URL.
             c.placeSearchProvider = "mock";
             c.apiBaseUrl = "https://runtime.example";
             c.googleWebClientId = "vars-web";
         })},
        {"an empty value replaces a bundled one",
         {{vars, "YAHOO_API_KEY=bundled-key"}},
         "YAHOO_API_KEY=\nYAHOO_CLIENT_ID=client",
         defaultConfig},
        {"empty file changes nothing",
         {{env, "PLACE_SEARCH_PROVIDER=mock"}},
         "",
         defaultsWith([](LocalConfig &c) { c.placeSearchProvider = "mock"; })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new folder, so a file written for an earlier case cannot leak in.
        test::TempDir dir;
        MemoryAssetBundle bundle(c.files);
        // The third argument names the runtime file. The file is written before the service is
        // built.
        LocalConfigService service(bundle, testDefaults, writeRuntimeFile(dir, c.runtime));
        EXPECT_EQ(test::await(service.load()), c.expected);
    }
}

TEST(LocalConfigLoad, RuntimeFileIsReadOnEveryLoadAndGivesOtherSettings)
{
    test::TempDir dir;
    const QString path = writeRuntimeFile(dir, "GOOGLE_ISSUER=http://127.0.0.1:1\n");
    MemoryAssetBundle bundle({{"assets/config/.env", "GOOGLE_ISSUER=https://accounts.google.com\nX=1"}});
    LocalConfigService service(bundle, testDefaults, path);
    EXPECT_EQ(test::await(service.loadValues()),
              (ConfigValues{{"GOOGLE_ISSUER", "http://127.0.0.1:1"}, {"X", "1"}}));
    // The same path gets new content between loads. The next result must show it, so the service
    // must not cache the first read.
    writeRuntimeFile(dir, "GOOGLE_ISSUER=http://127.0.0.1:2\n");
    EXPECT_EQ(test::await(service.loadValues()).value("GOOGLE_ISSUER"), "http://127.0.0.1:2");
}

TEST(LocalConfigLoad, NamedRuntimeFileThatCannotBeReadFailsTheLoad)
{
    test::TempDir dir;
    MemoryAssetBundle bundle({});
    // Three ways a named runtime file can fail: it is missing, it is a directory, or it is one
    // byte over maxRuntimeConfigBytes. Each one throws instead of being skipped.
    LocalConfigService missing(bundle, testDefaults, dir.filePath("absent.conf"));
    try {
        test::await(missing.load());
        ADD_FAILURE() << "loaded";
    } catch (const Failure &failure) {
        // The message for the missing file must contain the text NOONSTRIDE_CONFIG.
        EXPECT_NE(std::string(failure.what()).find("NOONSTRIDE_CONFIG"), std::string::npos) << failure.what();
    }
    LocalConfigService folder(bundle, testDefaults, dir.path());
    EXPECT_THROW(test::await(folder.load()), Failure);
    // The file holds only '#', which parses as a single comment line, so the size alone can cause
    // this failure.
    LocalConfigService tooLarge(
        bundle, testDefaults,
        writeRuntimeFile(dir, QByteArray(LocalConfigService::maxRuntimeConfigBytes + 1, '#')));
    EXPECT_THROW(test::await(tooLarge.load()), Failure);
}

TEST(LocalConfigLoad, RuntimeFileIsNamedByTheEnvironment)
{
    // The variable's value and whether it was set are both saved, so the environment can be
    // restored afterwards. The variable is put back only if it was set before; otherwise it is
    // left unset.
    const QByteArray saved = qgetenv(LocalConfigService::runtimeConfigVariable);
    const bool wasSet = qEnvironmentVariableIsSet(LocalConfigService::runtimeConfigVariable);
    qputenv(LocalConfigService::runtimeConfigVariable, "/etc/noonstride/demo.conf");
    EXPECT_EQ(LocalConfigService::runtimeConfigFileFromEnvironment(), "/etc/noonstride/demo.conf");
    qunsetenv(LocalConfigService::runtimeConfigVariable);
    // An unset variable gives an empty string, not a failure.
    EXPECT_EQ(LocalConfigService::runtimeConfigFileFromEnvironment(), "");
    if (wasSet)
        qputenv(LocalConfigService::runtimeConfigVariable, saved);
}

TEST(LocalConfigParse, Lines)
{
    struct Case
    {
        const char *name;
        QString text;
        ConfigValues expected;
    };
    // The cases together fix these rules. Lines split on LF only, and a trailing CR is trimmed.
    // Keys and values are trimmed of white space, including tabs and U+3000. A leading BOM is
    // dropped. A # after optional white space makes the line a comment. Lines with no = or an
    // empty key are skipped. The value is everything after the first =. There is no quoting,
    // export prefix or expansion, and a later line wins over an earlier one.
    const Case cases[] = {
        {"plain", "KEY=value", {{"KEY", "value"}}},
        {"spaces around = and a trailing CR",
         "KEY = value \r\nNEXT=1\r\n",
         {{"KEY", "value"}, {"NEXT", "1"}}},
        {"tabs and ideographic space", "\tKEY\t=\u3000value\u3000", {{"KEY", "value"}}},
        {"byte-order mark at the start", "\uFEFFKEY=value\nB=2", {{"KEY", "value"}, {"B", "2"}}},
        {"comments, also after white space", "# A=1\n   # B=2\n\t#C=3\nD=4", {{"D", "4"}}},
        {"blank lines", "\n\n  \r\n\u3000\nA=1\n\n", {{"A", "1"}}},
        {"no key or no =", "=x\n  =y\nNOEQUALS\nA=1", {{"A", "1"}}},
        {"value with =", "URL=https://h.example/p?a=1&b==2", {{"URL", "https://h.example/p?a=1&b==2"}}},
        {"empty value", "KEY=\nOTHER=   ", {{"KEY", ""}, {"OTHER", ""}}},
        {"later line wins", "KEY=first\nKEY=second", {{"KEY", "second"}}},
        {"quotes and # are part of the value",
         "A=\"quoted\"\nB=x # not a comment\nC='s'",
         {{"A", "\"quoted\""}, {"B", "x # not a comment"}, {"C", "'s'"}}},
        {"no prefixes or expansion", "export A=1\nB=$A", {{"export A", "1"}, {"B", "$A"}}},
        {"key with inner space kept", "MY KEY=v", {{"MY KEY", "v"}}},
        {"no trailing line feed", "A=1\nB=2", {{"A", "1"}, {"B", "2"}}},
        {"CR alone is not a line break", "A=1\rB=2", {{"A", "1\rB=2"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocalConfigService::parse(c.text), c.expected);
    }
}

TEST(LocalConfigDefaults, BuiltInProxyIsTheBackendWithTheSearchPath)
{
    const auto defaults = LocalConfigService::Defaults::builtIn();
    EXPECT_TRUE(defaults.apiBaseUrl.startsWith("https://")) << defaults.apiBaseUrl.toStdString();
    MemoryAssetBundle bundle({});
    // Without a Defaults argument, the service uses Defaults::builtIn(). With no files, the proxy
    // URL is that apiBaseUrl plus /yahoo/localSearch.
    LocalConfigService service(bundle);
    const LocalConfig config = test::await(service.load());
    EXPECT_EQ(config.apiBaseUrl, defaults.apiBaseUrl);
    EXPECT_EQ(config.yahooProxyBaseUrl, defaults.apiBaseUrl + "/yahoo/localSearch");
    EXPECT_EQ(config.googleWebClientId, defaults.googleWebClientId);
    EXPECT_EQ(config.googleMacosClientId, defaults.googleMacosClientId);
}

// The files compiled into the library: present only when the build found them, so either way the
// bundle must list what it can read, and load() must work on it.
TEST(ResourceAssetBundle, ListsAndReadsCompiledInFiles)
{
    ResourceAssetBundle bundle;
    // The list holds only what the build compiled in and may be empty. In that case the loop
    // checks nothing, but the rest of the test must still pass.
    const QStringList assets = test::await(bundle.listAssets());
    for (const QString &path : assets) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(path.startsWith("assets/"));
        EXPECT_NO_THROW(test::await(bundle.loadText(path)));
    }
    // An unlisted path must throw Failure, just as the in-memory bundle does.
    EXPECT_THROW(test::await(bundle.loadText("assets/config/.missing")), Failure);

    LocalConfigService service(bundle, testDefaults);
    const LocalConfig config = test::await(service.load());
    // With neither file compiled in, load() must equal the test defaults. Otherwise the compiled
    // values are unknown, so the test only checks that load() agrees with toLocalConfig applied to
    // loadValues().
    if (!assets.contains(LocalConfigService::envPath) && !assets.contains(LocalConfigService::varsPath))
        EXPECT_EQ(config, defaultConfig);
    else
        EXPECT_EQ(config, service.toLocalConfig(test::await(service.loadValues())));
}

} // namespace
