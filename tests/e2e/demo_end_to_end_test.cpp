// A user's first day with the local demo, through the real program: sign in on the demo's page, set the
// base from the demo catalogue, search lunch places and record one through the record sheet; then the program
// is started again over the same store and keychain and signs in by itself; and signing out revokes the
// sign-in at the provider.
#include "app/noonstride_app.h"
#include "controller/noonstride_controller.h"
#include "demo_browser.h"
#include "demo_server_process.h"
#include "memory_stores.h"
#include "quick_scene.h"
#include "services/signin/google_auth_service.h"
#include "services/store/file_preferences_store.h"
#include "services/store/persistence_service.h"
#include "temp_dir.h"
#include "ui/common/record_place.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickWindow>
#include <QUrlQuery>
#include <memory>

namespace noonstride::test {
namespace {

using server::testing::DemoBrowser;
using server::testing::DemoServerProcess;

// The keychain of the machine: outlives one program run.
class SharedSecretStore : public SecretStore
{
public:
    explicit SharedSecretStore(noonstride::testing::MemorySecretStore &keychain) : m_keychain(keychain) {}
    QCoro::Task<std::optional<QString>> read(QString key) override { return m_keychain.read(std::move(key)); }
    QCoro::Task<> write(QString key, QString secret) override
    {
        return m_keychain.write(std::move(key), std::move(secret));
    }
    QCoro::Task<> remove(QString key) override { return m_keychain.remove(std::move(key)); }

private:
    noonstride::testing::MemorySecretStore &m_keychain;
};

// The configuration files as the program would have them for the demo (what scripts/run.sh writes).
class DemoAssets : public AssetBundle
{
public:
    explicit DemoAssets(QString env) : m_env(std::move(env)) {}
    QCoro::Task<QStringList> listAssets() override
    {
        QStringList assets;
        assets.append(QString::fromLatin1(LocalConfigService::envPath));
        co_return assets;
    }
    QCoro::Task<QString> loadText(QString) override
    {
        // A copy: g++ 12 moves from a member named in co_return, leaving it empty for the next caller.
        QString text = m_env;
        co_return text;
    }

private:
    QString m_env;
};

class DemoEndToEndTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void SetUp() override
    {
        server = std::make_unique<DemoServerProcess>(
            DemoServerProcess::Options{.dataDir = folder.filePath(QStringLiteral("server")).toStdString(),
                                       .showLog = qEnvironmentVariableIsSet("NOONSTRIDE_E2E_SERVER_LOG")});
        baseUrl = QString::fromStdString(server->baseUrl());
    }

    void TearDown() override
    {
        stopProgram();
        EXPECT_TRUE(recorder.warnings().isEmpty()) << recorder.warnings().join('\n').toStdString();
    }

    QString demoConfiguration() const
    {
        return QStringLiteral("PLACE_SEARCH_PROVIDER=yahoo\n"
                              "API_BASE_URL=%1\n"
                              "YAHOO_PROXY_BASE_URL=%1/yahoo/localSearch\n"
                              "GOOGLE_MACOS_CLIENT_ID=noonstride-demo\n"
                              "GOOGLE_DESKTOP_CLIENT_SECRET=\n"
                              "GOOGLE_ISSUER=%1\n"
                              "GOOGLE_AUTHORIZATION_ENDPOINT=%1/demo/authorize\n"
                              "GOOGLE_TOKEN_ENDPOINT=%1/demo/token\n"
                              "GOOGLE_REVOCATION_ENDPOINT=%1/demo/revoke\n")
            .arg(baseUrl);
    }

    // Starts the program as the host does, over this test's store, keychain and browser.
    void startProgram()
    {
        scene = std::make_unique<QuickScene>();
        NoonstrideApp::Platform platform;
        platform.preferences =
            std::make_unique<FilePreferencesStore>(folder.filePath(QStringLiteral("preferences")));
        platform.secrets = std::make_unique<SharedSecretStore>(keychain);
        platform.dataFolder = folder.filePath(QStringLiteral("data"));
        platform.assets = std::make_unique<DemoAssets>(demoConfiguration());
        // No tiles leave this machine: the map asks a port where nothing listens.
        platform.tileUrlTemplate = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        platform.openBrowser = [this](const QUrl &url) {
            browser = std::make_unique<DemoBrowser>(
                server::testing::DemoSignInChoice{.name = "山田 花子", .email = "hanako@example.com"});
            browser->open(url.toString(QUrl::FullyEncoded).toStdString());
            return true;
        };
        app = std::make_unique<NoonstrideApp>(scene->view, std::move(platform));
        scene->view.resize(1300, 950);
        scene->view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene->view));
        scene->settle();
    }

    // The browser's visit, once it has ended (the program answers its last request meanwhile).
    server::testing::DemoBrowserVisit browserVisit()
    {
        if (!browser)
            return {.failure = "the program opened no browser"};
        EXPECT_TRUE(QTest::qWaitFor([&] { return browser->finished(); }, sceneWaitMs));
        if (!browser->finished())
            return {.failure = "the browser is still on its way"};
        return browser->wait();
    }

    void stopProgram()
    {
        if (browser)
            (void)browserVisit();
        browser.reset();
        app.reset();
        scene.reset();
    }

    QString screen() const
    {
        auto *loader = scene->view.rootObject()->findChild<QQuickItem *>(QStringLiteral("screenLoader"));
        auto *item = loader ? loader->property("item").value<QQuickItem *>() : nullptr;
        return item ? item->objectName() : QString();
    }
    bool waitForScreen(const QString &name)
    {
        const bool shown =
            QTest::qWaitFor([&] { return screen() == name && !app->controller()->isLoading(); }, sceneWaitMs);
        scene->settle();
        return shown;
    }
    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = scene->find(name);
        EXPECT_NE(found, nullptr) << "no item " << name.toStdString();
        return found;
    }
    void type(const QString &field, const QString &value) { scene->type(field, value); }
    void clickNamed(const QString &name) { scene->clickNamed(name); }
    bool sheetOpen() const
    {
        const QObject *sheet = scene->view.rootObject()->findChild<QObject *>(QStringLiteral("recordSheet"));
        return sheet && sheet->property("opened").toBool();
    }

    // What the demo provider answers to a refresh with this token: 200, or 400 once revoked.
    int refreshStatus(const QString &refreshToken)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/demo/token")));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
        form.addQueryItem(QStringLiteral("refresh_token"), refreshToken);
        form.addQueryItem(QStringLiteral("client_id"), QStringLiteral("noonstride-demo"));
        std::unique_ptr<QNetworkReply> reply(network.post(request, form.query(QUrl::FullyEncoded).toUtf8()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, sceneWaitMs));
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    TempDir folder;
    noonstride::testing::MemorySecretStore keychain;
    std::unique_ptr<DemoServerProcess> server;
    QString baseUrl;
    WarningRecorder recorder;
    std::unique_ptr<QuickScene> scene;
    std::unique_ptr<NoonstrideApp> app;
    std::unique_ptr<DemoBrowser> browser;
};

TEST_F(DemoEndToEndTest, SignInSetTheBaseComeBackAndSignOut)
{
    // Sign in on the demo's page.
    startProgram();
    ASSERT_TRUE(waitForScreen(QStringLiteral("signInScreen"))) << screen().toStdString();
    ASSERT_EQ(app->authService()->errorMessageText(), QString());
    clickNamed(QStringLiteral("googleSignInButton"));
    const bool signedIn = waitForScreen(QStringLiteral("home"));
    const server::testing::DemoBrowserVisit visit = browserVisit();
    EXPECT_EQ(visit.failure, "");
    ASSERT_TRUE(signedIn) << app->authService()->errorMessageText().toStdString() << "; the browser went to "
                          << visit.location;
    EXPECT_EQ(app->authService()->userDisplayName(), QStringLiteral("山田 花子"));
    EXPECT_FALSE(keychain.secrets.isEmpty()) << "the sign-in is remembered in the keychain";

    // The base, from the demo catalogue through the search proxy.
    type(QStringLiteral("baseSearchField"), QStringLiteral("新宿"));
    clickNamed(QStringLiteral("baseSearchButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->controller()->baseCandidates().isEmpty(); }, sceneWaitMs))
        << app->controller()->baseSearchMessage().toStdString();
    const Place building = app->controller()->baseCandidates().first();
    clickNamed(QStringLiteral("saveBaseButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->controller()->hasBaseLocation(); }, sceneWaitMs));
    EXPECT_EQ(app->controller()->baseLocation()->lat(), building.lat());

    // Lunch places around it through the proxy, and one recorded through the record sheet.
    clickNamed(QStringLiteral("rail_Register"));
    type(QStringLiteral("searchField"), QStringLiteral("ラーメン"));
    clickNamed(QStringLiteral("searchButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->controller()->searchResults().isEmpty(); }, sceneWaitMs))
        << app->controller()->searchMessage().toStdString();
    const Place lunch = app->controller()->searchResults().first();
    EXPECT_EQ(lunch.provider(), QStringLiteral("yahoo"));
    scene->click(
        scene->find(QStringLiteral("recordCandidateButton"), item(QStringLiteral("candidateTile_0"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetOpen(); }, sceneWaitMs));
    scene->settle();
    clickNamed(QStringLiteral("saveButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->controller()->recordCount() == 1; }, sceneWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheetOpen(); }, sceneWaitMs));
    const LunchChallengeRecord recorded = app->controller()->records().first();
    EXPECT_EQ(recordPlace(recorded).name(), lunch.name());
    EXPECT_GT(recorded.straightLineDistanceMeters(), 0.0);

    // Started again over the same store and keychain: signed in by itself, the base is there.
    stopProgram();
    startProgram();
    ASSERT_TRUE(waitForScreen(QStringLiteral("home"))) << screen().toStdString();
    ASSERT_TRUE(app->controller()->hasBaseLocation());
    EXPECT_EQ(app->controller()->baseLocation()->lat(), building.lat());
    ASSERT_EQ(app->controller()->recordCount(), 1);
    EXPECT_EQ(app->controller()->records().first().id(), recorded.id());

    // Signing out forgets the sign-in and revokes it at the provider.
    const QString refreshToken = keychain.secrets.first();
    EXPECT_EQ(refreshStatus(refreshToken), 200);
    clickNamed(QStringLiteral("signOutButton"));
    ASSERT_TRUE(waitForScreen(QStringLiteral("signInScreen")));
    EXPECT_TRUE(keychain.secrets.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return refreshStatus(refreshToken) == 400; }, sceneWaitMs));
}

} // namespace
} // namespace noonstride::test
