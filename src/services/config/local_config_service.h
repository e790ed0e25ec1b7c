#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <qcoro/qcorotask.h>

namespace noonstride {

// The six settings the application reads from its configuration files; never absent.
struct LocalConfig
{
    QString placeSearchProvider;
    QString yahooApiKey;
    QString yahooProxyBaseUrl;
    QString apiBaseUrl;
    QString googleWebClientId;
    QString googleMacosClientId;

    bool operator==(const LocalConfig &) const = default;
};

// Key/value pairs read from the configuration files.
using ConfigValues = QMap<QString, QString>;

// The files packaged with the application. Paths are relative, such as "assets/config/.env".
class AssetBundle
{
public:
    virtual ~AssetBundle() = default;
    // Every packaged asset path (the manifest).
    virtual QCoro::Task<QStringList> listAssets() = 0;
    // The asset's content as text; fails with a Failure when it cannot be read.
    virtual QCoro::Task<QString> loadText(QString path) = 0;
};

// Reads "assets/config/.env" and then "assets/config/.vars" (later values win) into a LocalConfig, and
// last, when one is named, a configuration file outside the application (same format and keys; it wins
// over both), so that a built program can be pointed elsewhere without a rebuild.
class LocalConfigService
{
public:
    static constexpr const char *envPath = "assets/config/.env";
    static constexpr const char *varsPath = "assets/config/.vars";
    // The environment variable that names the runtime configuration file.
    static constexpr const char *runtimeConfigVariable = "NOONSTRIDE_CONFIG";
    static constexpr qint64 maxRuntimeConfigBytes = 1024 * 1024;

    // Values used for keys absent from both files; deployment settings chosen at build time.
    struct Defaults
    {
        QString apiBaseUrl;
        QString googleWebClientId;
        QString googleMacosClientId;

        static Defaults builtIn();
    };

    // `runtimeConfigFile`: a file read after the bundled ones on every load, or none when empty. When
    // it is named but cannot be read, loading fails (the user asked for it).
    explicit LocalConfigService(AssetBundle &bundle, Defaults defaults = Defaults::builtIn(),
                                QString runtimeConfigFile = {});

    // The file named by NOONSTRIDE_CONFIG, or empty.
    static QString runtimeConfigFileFromEnvironment();

    QCoro::Task<LocalConfig> load();
    // The merged pairs of all files, for settings beyond the six of LocalConfig.
    QCoro::Task<ConfigValues> loadValues();
    // One file's pairs: "KEY=value" lines, "#" comments, later lines win.
    static ConfigValues parse(QStringView text);
    LocalConfig toLocalConfig(const ConfigValues &values) const;

private:
    AssetBundle &m_bundle;
    Defaults m_defaults;
    QString m_runtimeConfigFile;
};

} // namespace noonstride
