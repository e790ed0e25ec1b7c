// The signed-in home screen as the program builds it (the same services over the preferences store in
// the user's configuration folder, AppRoot.qml in a 1200 x 820 window), with a stand-in for the signed-in
// Google account. Once the stored data has loaded and the home screen has drawn a frame it prints the
// process's peak resident set size (VmHWM) and ends. Started by noonstride_start_bench.
#include "controller/noonstride_controller.h"
#include "services/config/local_config_service.h"
#include "services/config/resource_asset_bundle.h"
#include "services/search/composite_place_search_service.h"
#include "services/store/file_preferences_store.h"
#include "services/store/persistence_service.h"
#include "ui/map/tile_source.h"

#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickView>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

namespace noonstride::bench {
namespace {

// What the screens read of a signed-in sign-in service.
class SignedInAccount : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isInitializing READ no CONSTANT)
    Q_PROPERTY(bool isSigningIn READ no CONSTANT)
    Q_PROPERTY(QString errorMessage READ none CONSTANT)
    Q_PROPERTY(bool hasErrorMessage READ no CONSTANT)
    Q_PROPERTY(bool isSignedIn READ yes CONSTANT)
    Q_PROPERTY(QString userEmail READ email CONSTANT)
    Q_PROPERTY(QString userDisplayName READ displayName CONSTANT)

public:
    bool no() const { return false; }
    bool yes() const { return true; }
    QString none() const { return {}; }
    QString email() const { return QStringLiteral("hanako.yamada@example.com"); }
    QString displayName() const { return QStringLiteral("山田 花子"); }
    Q_INVOKABLE void startSignIn() {}
    Q_INVOKABLE void startSignOut() {}
};

QByteArray peakResidentKilobytes()
{
    // The file reports a size of 0: read it whole rather than up to its size.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "unknown";
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed();
    }
    return "unknown";
}

} // namespace
} // namespace noonstride::bench

int main(int argc, char **argv)
{
    using namespace noonstride;
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Noonstride"));
    QGuiApplication::setApplicationName(QStringLiteral("Noonstride"));

    QNetworkAccessManager network;
    FilePreferencesStore preferences(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                                     QStringLiteral("/preferences"));
    ResourceAssetBundle assets;
    LocalConfigService configService(assets);
    PersistenceService persistence(preferences);
    NoonstrideController controller({
        .configService = configService,
        .persistence = persistence,
        .preferences = preferences,
        .makeSearchService = [&network](const SearchConfig &config) -> std::unique_ptr<PlaceSearchService> {
            return std::make_unique<CompositePlaceSearchService>(config, network);
        },
        .dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
    });
    QNetworkAccessManager tileNetwork;
    TileSource tileSource(&tileNetwork);
    bench::SignedInAccount account;

    QQuickView view;
    view.setTitle(QStringLiteral("Noonstride"));
    view.resize(1200, 820);
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlEngine::setObjectOwnership(&controller, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&account, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&tileSource, QQmlEngine::CppOwnership);
    view.setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(&controller)},
                               {QStringLiteral("authService"), QVariant::fromValue(&account)},
                               {QStringLiteral("tileSource"), QVariant::fromValue(&tileSource)}});
    controller.load();
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Noonstride/AppRoot.qml")));

    int status = 0;
    bool measured = false;
    // The first frame drawn once the data has loaded shows the home screen with its tabs.
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            if (controller.isLoading() || measured)
                return;
            measured = true;
            QTimer::singleShot(0, &app, [&] {
                if (!controller.loadError().isEmpty()) {
                    QTextStream(stderr) << "loading failed: " << controller.loadError() << Qt::endl;
                    status = 1;
                }
                QTextStream(stdout) << "home screen shown; records " << controller.recordCount() << "; VmHWM "
                                    << bench::peakResidentKilobytes() << Qt::endl;
                QGuiApplication::quit();
            });
        },
        Qt::QueuedConnection);
    // Loading may end after the last frame was drawn; a new frame then shows its result.
    QObject::connect(&controller, &NoonstrideController::changed, &view, [&view] { view.update(); });

    view.show();
    const int result = app.exec();
    view.setSource(QUrl());
    return status != 0 ? status : result;
}

#include "home_screen_probe.moc"
