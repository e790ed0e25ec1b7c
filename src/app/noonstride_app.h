#pragma once

#include "services/config/local_config_service.h"
#include "services/signin/secret_store.h"
#include "services/store/preferences_store.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QQuickView;

namespace noonstride {

class GoogleAuthService;
class GoogleSignInClient;
class NoonstrideController;
class PersistenceService;
class TileSource;

// The composition root: builds the long-lived services once, hands them to the screens and releases
// them at the end. The screen shown in `view` is chosen by AppRoot.qml from the sign-in and load state.
class NoonstrideApp : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("controller/noonstride_controller.h")
    Q_MOC_INCLUDE("services/signin/google_auth_service.h")
    Q_PROPERTY(noonstride::NoonstrideController *controller READ controller CONSTANT)
    Q_PROPERTY(noonstride::GoogleAuthService *authService READ authService CONSTANT)

public:
    // What the platform supplies: the preferences store, the keychain and the application's data folder.
    struct Platform
    {
        std::unique_ptr<PreferencesStore> preferences;
        std::unique_ptr<SecretStore> secrets;
        QString dataFolder;
        // The configuration files; the compiled-in resources when not set.
        std::unique_ptr<AssetBundle> assets;
        // The folder of the map tiles' disk cache; none when empty.
        QString tileCacheFolder;
        // A configuration file read after the bundled ones (NOONSTRIDE_CONFIG); none when empty.
        QString runtimeConfigFile;
        // Opens the sign-in page in the user's browser; the desktop's default browser when not set.
        std::function<bool(const QUrl &)> openBrowser;
        // Where map tiles come from ("{z}", "{x}", "{y}"); OpenStreetMap's tile server when empty.
        QString tileUrlTemplate;
    };

    NoonstrideApp(QQuickView &view, Platform platform, QObject *parent = nullptr);
    ~NoonstrideApp() override;

    NoonstrideController *controller() const { return m_controller.get(); }
    GoogleAuthService *authService() const { return m_authService.get(); }
    TileSource *tileSource() const { return m_tileSource.get(); }

private:
    QQuickView &m_view;
    std::unique_ptr<QNetworkAccessManager> m_network;
    Platform m_platform;
    std::unique_ptr<LocalConfigService> m_configService;
    std::unique_ptr<PersistenceService> m_persistence;
    std::unique_ptr<NoonstrideController> m_controller;
    std::unique_ptr<GoogleSignInClient> m_signInClient;
    std::unique_ptr<GoogleAuthService> m_authService;
    // The map tiles come through a manager of their own: its disk cache must hold tiles only, never the
    // replies of the search service or the backend.
    std::unique_ptr<QNetworkAccessManager> m_tileNetwork;
    std::unique_ptr<TileSource> m_tileSource;
};

} // namespace noonstride
