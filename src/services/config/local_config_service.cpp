/*
 * Builds the local configuration from key=value text. loadValues reads up to two bundled assets,
 * envPath then varsPath, each only if the bundle's manifest lists it, and then an optional runtime
 * file. It merges them all into one map in that order. parse turns each text into a map.
 * toLocalConfig fills each field from that map and uses a default when the key is absent.
 */
#include "local_config_service.h"

#include "build_config.h"
#include "records/errors.h"
#include "rules/unicode_text.h"

#include <QFile>

namespace noonstride {
namespace {

const QString placeSearchProviderKey = QStringLiteral("PLACE_SEARCH_PROVIDER");
const QString yahooApiKeyKey = QStringLiteral("YAHOO_API_KEY");
const QString yahooClientIdKey = QStringLiteral("YAHOO_CLIENT_ID");
const QString yahooProxyBaseUrlKey = QStringLiteral("YAHOO_PROXY_BASE_URL");
const QString apiBaseUrlKey = QStringLiteral("API_BASE_URL");
const QString googleWebClientIdKey = QStringLiteral("GOOGLE_WEB_CLIENT_ID");
const QString googleMacosClientIdKey = QStringLiteral("GOOGLE_MACOS_CLIENT_ID");

// The value of `key`, or `fallback` when the key is absent (a present empty value stays empty).
QString valueOr(const ConfigValues &values, const QString &key, const QString &fallback)
{
    // Absence, not emptiness, selects the fallback: a line "KEY=" gives an empty value that
    // replaces the default.
    const auto it = values.constFind(key);
    return it != values.cend() ? *it : fallback;
}

} // namespace

LocalConfigService::Defaults LocalConfigService::Defaults::builtIn()
{
    // Filled from compile-time settings; toLocalConfig uses each default only when its key is
    // absent.
    return Defaults{
        .apiBaseUrl = QString::fromUtf8(build::defaultApiBaseUrl),
        .googleWebClientId = QString::fromUtf8(build::defaultGoogleWebClientId),
        .googleMacosClientId = QString::fromUtf8(build::defaultGoogleMacosClientId),
    };
}

LocalConfigService::LocalConfigService(AssetBundle &bundle, Defaults defaults, QString runtimeConfigFile)
    : m_bundle(bundle), m_defaults(std::move(defaults)), m_runtimeConfigFile(std::move(runtimeConfigFile))
{
}

QString LocalConfigService::runtimeConfigFileFromEnvironment()
{
    // An unset variable gives an empty name, which loadValues treats as no runtime file.
    return qEnvironmentVariable(runtimeConfigVariable);
}

QCoro::Task<LocalConfig> LocalConfigService::load()
{
    const ConfigValues values = co_await loadValues();
    co_return toLocalConfig(values);
}

QCoro::Task<ConfigValues> LocalConfigService::loadValues()
{
    ConfigValues values;
    const QStringList manifest = co_await m_bundle.listAssets();
    // The sources are merged in this fixed order: envPath, then varsPath, then the runtime file.
    for (const char *path : {envPath, varsPath}) {
        const QString assetPath = QString::fromLatin1(path);
        // A bundled file that is not listed is skipped quietly, unlike a runtime file that cannot
        // be opened.
        if (!manifest.contains(assetPath))
            continue;
        const QString text = co_await m_bundle.loadText(assetPath);
        const ConfigValues fileValues = parse(text);
        for (auto it = fileValues.cbegin(); it != fileValues.cend(); ++it)
            values.insert(it.key(), it.value());
    }
    if (!m_runtimeConfigFile.isEmpty()) {
        QFile file(m_runtimeConfigFile);
        // A runtime file that is named but cannot be read is an error, and the message names the
        // variable that pointed to it.
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(QStringLiteral("Cannot read the configuration file %1 (named by %2): %3")
                              .arg(m_runtimeConfigFile, QString::fromLatin1(runtimeConfigVariable),
                                   file.errorString()));
        // Reading one byte past the limit tells an oversized file from one exactly at the limit,
        // without reading all of a large file.
        const QByteArray bytes = file.read(maxRuntimeConfigBytes + 1);
        if (bytes.size() > maxRuntimeConfigBytes)
            throw Failure(
                QStringLiteral("The configuration file %1 is larger than 1 MiB").arg(m_runtimeConfigFile));
        const ConfigValues fileValues = parse(QString::fromUtf8(bytes));
        for (auto it = fileValues.cbegin(); it != fileValues.cend(); ++it)
            values.insert(it.key(), it.value());
    }
    co_return values;
}

ConfigValues LocalConfigService::parse(QStringView text)
{
    ConfigValues values;
    // Splitting on \n alone leaves any \r at the line end, which the trim then removes as white
    // space.
    for (const QStringView piece : text.tokenize(u'\n')) {
        const QStringView line = trimUnicodeWhiteSpace(piece);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // Lines without '=' and lines that begin with '=' are skipped. Only the first '=' splits,
        // so "A=b=c" gives A the value "b=c".
        if (equals <= 0)
            continue;
        values.insert(trimUnicodeWhiteSpace(line.first(equals)).toString(),
                      trimUnicodeWhiteSpace(line.sliced(equals + 1)).toString());
    }
    return values;
}

LocalConfig LocalConfigService::toLocalConfig(const ConfigValues &values) const
{
    // YAHOO_CLIENT_ID stands in only when YAHOO_API_KEY is absent; an empty YAHOO_API_KEY still wins.
    const QString yahooApiKey =
        values.contains(yahooApiKeyKey) ? values.value(yahooApiKeyKey) : values.value(yahooClientIdKey);
    // The proxy URL's default is derived from the built-in apiBaseUrl, not from an API_BASE_URL
    // value in the files, so setting API_BASE_URL alone leaves the proxy on the built-in base.
    return LocalConfig{
        .placeSearchProvider = valueOr(values, placeSearchProviderKey, QStringLiteral("yahoo")),
        .yahooApiKey = yahooApiKey,
        .yahooProxyBaseUrl = valueOr(values, yahooProxyBaseUrlKey,
                                     m_defaults.apiBaseUrl + QStringLiteral("/yahoo/localSearch")),
        .apiBaseUrl = valueOr(values, apiBaseUrlKey, m_defaults.apiBaseUrl),
        .googleWebClientId = valueOr(values, googleWebClientIdKey, m_defaults.googleWebClientId),
        .googleMacosClientId = valueOr(values, googleMacosClientIdKey, m_defaults.googleMacosClientId),
    };
}

} // namespace noonstride
