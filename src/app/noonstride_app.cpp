/*
 * Builds the program's long-lived services in dependency order, hands three of them to the QML
 * screen as initial properties, and tears the screen down first when destroyed. The config
 * service, persistence and controller share the platform's preferences store. The controller's
 * search service, the sign-in client and the auth service share one network manager, while map
 * tiles get a manager of their own. The constructor starts the data load and the sign-in
 * initialization without awaiting either.
 */
#include "noonstride_app.h"

#include "controller/noonstride_controller.h"
#include "services/config/local_config_service.h"
#include "services/config/resource_asset_bundle.h"
#include "services/search/composite_place_search_service.h"
#include "services/signin/desktop_google_sign_in_client.h"
#include "services/signin/google_auth_service.h"
#include "services/signin/secret_store.h"
#include "services/store/persistence_service.h"
#include "services/store/preferences_store.h"
#include "ui/map/tile_source.h"

#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickView>

namespace noonstride {

NoonstrideApp::NoonstrideApp(QQuickView &view, Platform platform, QObject *parent)
    : QObject(parent), m_view(view), m_network(std::make_unique<QNetworkAccessManager>()),
      m_platform(std::move(platform))
{
    // The config service reads from this bundle, so the bundle must be filled before that service
    // is built on the next line.
    if (!m_platform.assets)
        m_platform.assets = std::make_unique<ResourceAssetBundle>();
    m_configService = std::make_unique<LocalConfigService>(
        *m_platform.assets, LocalConfigService::Defaults::builtIn(), m_platform.runtimeConfigFile);
    m_persistence = std::make_unique<PersistenceService>(*m_platform.preferences);

    // The search factory captures this reference; it stays valid because m_network is declared
    // before m_controller and so is destroyed after it.
    QNetworkAccessManager &network = *m_network;
    m_controller = std::make_unique<NoonstrideController>(NoonstrideController::Dependencies{
        .configService = *m_configService,
        .persistence = *m_persistence,
        .preferences = *m_platform.preferences,
        .makeSearchService = [&network](const SearchConfig &config) -> std::unique_ptr<PlaceSearchService> {
            return std::make_unique<CompositePlaceSearchService>(config, network);
        },
        .dataFolder = m_platform.dataFolder,
    });
    DesktopGoogleSignInClient::Options signInOptions;
    signInOptions.openUrl = m_platform.openBrowser;
    m_signInClient = std::make_unique<DesktopGoogleSignInClient>(*m_configService, *m_platform.secrets,
                                                                 *m_network, std::move(signInOptions));
    m_authService = std::make_unique<GoogleAuthService>(*m_configService, *m_signInClient, *m_network);

    TileSource::Options tileOptions;
    tileOptions.diskCacheDirectory = m_platform.tileCacheFolder;
    if (!m_platform.tileUrlTemplate.isEmpty())
        tileOptions.urlTemplate = m_platform.tileUrlTemplate;
    m_tileNetwork = std::make_unique<QNetworkAccessManager>();
    m_tileSource = std::make_unique<TileSource>(m_tileNetwork.get(), std::move(tileOptions));

    // Both start together; neither waits for the other.
    m_controller->load();
    m_authService->initialize();

    // Marked as C++-owned so that the QML engine never deletes objects these unique_ptrs own.
    QQmlEngine::setObjectOwnership(m_controller.get(), QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(m_authService.get(), QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(m_tileSource.get(), QQmlEngine::CppOwnership);
    m_view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Initial properties must be in place before setSource, which creates the root object from
    // AppRoot.qml and reads them.
    m_view.setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(m_controller.get())},
                                 {QStringLiteral("authService"), QVariant::fromValue(m_authService.get())},
                                 {QStringLiteral("tileSource"), QVariant::fromValue(m_tileSource.get())}});
    m_view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Noonstride/AppRoot.qml")));
}

NoonstrideApp::~NoonstrideApp()
{
    // The screens go first, while everything they read still exists.
    m_view.setSource(QUrl());
    // Runs after the screen is gone, so no binding reads the auth service while it is being
    // disposed.
    m_authService->dispose();
    // Cuts every connection from the controller's signals before the members are destroyed in
    // reverse declaration order, so no receiver is called from it during teardown.
    QObject::disconnect(m_controller.get(), nullptr, nullptr, nullptr);
}

} // namespace noonstride
