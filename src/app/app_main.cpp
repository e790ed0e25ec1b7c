#include "app_main.h"

#include "app/noonstride_app.h"
#include "records/errors.h"
#include "services/config/local_config_service.h"
#include "services/signin/secret_store.h"
#include "services/store/preferences_store.h"
#include "ui/map/tile_source.h"

#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

namespace noonstride {
namespace {

// Stands in for a preferences store that could not be registered: every use fails with the reason, so
// that loading shows it instead of an empty log that would then overwrite nothing.
class UnavailablePreferencesStore : public PreferencesStore
{
public:
    explicit UnavailablePreferencesStore(QString reason) : m_reason(std::move(reason)) {}
    QCoro::Task<std::optional<QByteArray>> readText(QString) override { throw StoreError(m_reason); }
    QCoro::Task<> writeText(QString, QByteArray) override { throw StoreError(m_reason); }
    QCoro::Task<> remove(QString) override { throw StoreError(m_reason); }

private:
    QString m_reason;
};

// Stands in for a missing keychain: signing in still works, but is not remembered.
class UnavailableSecretStore : public SecretStore
{
public:
    explicit UnavailableSecretStore(QString reason) : m_reason(std::move(reason)) {}
    QCoro::Task<std::optional<QString>> read(QString) override { throw SecretStoreError(m_reason); }
    QCoro::Task<> write(QString, QString) override { throw SecretStoreError(m_reason); }
    QCoro::Task<> remove(QString) override { throw SecretStoreError(m_reason); }

private:
    QString m_reason;
};

// Runs one registration in its own guard; returns the failure text, or a null text on success. A failure
// is also reported on the console, naming the plug-in.
template<typename Register> QString guarded(const char *plugin, Register registerPlugin)
{
    try {
        registerPlugin();
        return {};
    } catch (const std::exception &error) {
        const QString text = failureText(error);
        QTextStream(stderr) << "Noonstride: the " << plugin << " plug-in could not be registered: " << text
                            << Qt::endl;
        return text;
    }
}

} // namespace

std::unique_ptr<QObject> startNoonstride(QQuickView &view, NativePlugins plugins)
{
    NoonstrideApp::Platform platform;
    platform.runtimeConfigFile = LocalConfigService::runtimeConfigFileFromEnvironment();

    const QString keychainFailure = guarded("keychain", [&] {
        if (!plugins.keychain)
            throw Failure(QStringLiteral("no keychain was registered by the host"));
        platform.secrets = plugins.keychain();
    });
    if (!keychainFailure.isNull())
        platform.secrets = std::make_unique<UnavailableSecretStore>(keychainFailure);

    guarded("data folder", [&] {
        // The map works without a tile cache, only slower and harder on the tile servers.
        platform.tileCacheFolder = TileSource::defaultDiskCacheDirectory();
        platform.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (platform.dataFolder.isEmpty() || !QDir().mkpath(platform.dataFolder))
            throw Failure(QStringLiteral("cannot create the data folder \"%1\"").arg(platform.dataFolder));
    });

    const QString preferencesFailure = guarded("preferences store", [&] {
        if (!plugins.preferences)
            throw Failure(QStringLiteral("no preferences store was registered by the host"));
        platform.preferences = plugins.preferences();
    });
    if (!preferencesFailure.isNull())
        platform.preferences = std::make_unique<UnavailablePreferencesStore>(preferencesFailure);

    return std::make_unique<NoonstrideApp>(view, std::move(platform));
}

} // namespace noonstride
