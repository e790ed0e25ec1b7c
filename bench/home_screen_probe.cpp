// The signed-in home screen as the program builds it (the same services over the preferences store in
// the user's configuration folder, AppRoot.qml in a 1200 x 820 window), signed in through the sign-in
// service with a remembered account and a stand-in backend. Once the stored data has loaded and the home
// screen has drawn a frame it prints the process's peak resident set size (VmHWM) and ends. Started by
// noonstride_start_bench.
//
// NOONSTRIDE_PROBE_TAB=<index> shows that tab of the home screen first (3: Records), and
// NOONSTRIDE_PROBE_SCROLLS=<n> then scrolls its list down by a screenful n times, a frame each, before
// the peak is read.
#include "controller/noonstride_controller.h"
#include "services/config/local_config_service.h"
#include "services/config/resource_asset_bundle.h"
#include "services/search/composite_place_search_service.h"
#include "services/store/file_preferences_store.h"
#include "services/store/persistence_service.h"
#include "signed_in_session.h"
#include "ui/map/tile_source.h"

#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

namespace noonstride::bench {
namespace {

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
    bench::SignedInSession session;

    QQuickView view;
    view.setTitle(QStringLiteral("Noonstride"));
    view.resize(1200, 820);
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlEngine::setObjectOwnership(&controller, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&session.auth(), QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&tileSource, QQmlEngine::CppOwnership);
    view.setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(&controller)},
                               {QStringLiteral("authService"), QVariant::fromValue(&session.auth())},
                               {QStringLiteral("tileSource"), QVariant::fromValue(&tileSource)}});
    controller.load();
    session.start();
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Noonstride/AppRoot.qml")));

    bool tabAsked = false;
    const int shownTab = qEnvironmentVariableIntValue("NOONSTRIDE_PROBE_TAB", &tabAsked);
    int scrollsLeft = qEnvironmentVariableIntValue("NOONSTRIDE_PROBE_SCROLLS");
    bool tabShown = false;
    const QStringList tabNames{QStringLiteral("baseTab"), QStringLiteral("registerTab"),
                               QStringLiteral("mapTab"), QStringLiteral("recordsTab")};
    const auto findItem = [&view](const QString &name) {
        return view.rootObject() ? view.rootObject()->findChild<QQuickItem *>(name) : nullptr;
    };

    int status = 0;
    bool measured = false;
    // The first frame drawn once the data has loaded shows the home screen with its tabs.
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            // The home screen shows once the data has loaded and the user is signed in.
            if (controller.isLoading() || !session.auth().isSignedIn() || !findItem(QStringLiteral("home")) ||
                measured)
                return;
            if (tabAsked && !tabShown) {
                tabShown = true;
                if (QQuickItem *home = findItem(QStringLiteral("home")))
                    home->setProperty("selectedTab", shownTab);
                view.update();
                return;
            }
            if (tabAsked && scrollsLeft > 0) {
                --scrollsLeft;
                if (QQuickItem *list = findItem(tabNames.value(shownTab)))
                    list->setProperty("contentY", list->property("contentY").toDouble() + list->height());
                view.update();
                return;
            }
            measured = true;
            QTimer::singleShot(0, &app, [&] {
                if (!controller.loadError().isEmpty()) {
                    QTextStream(stderr) << "loading failed: " << controller.loadError() << Qt::endl;
                    status = 1;
                }
                QTextStream(stdout) << "home screen shown; tab " << (tabAsked ? shownTab : 0) << "; records "
                                    << controller.recordCount() << "; VmHWM "
                                    << bench::peakResidentKilobytes() << Qt::endl;
                QGuiApplication::quit();
            });
        },
        Qt::QueuedConnection);
    // Loading may end after the last frame was drawn; a new frame then shows its result.
    QObject::connect(&controller, &NoonstrideController::changed, &view, [&view] { view.update(); });
    QObject::connect(&session.auth(), &GoogleAuthService::changed, &view, [&view] { view.update(); });

    view.show();
    const int result = app.exec();
    view.setSource(QUrl());
    return status != 0 ? status : result;
}
