#pragma once

// The application's real screen (AppRoot.qml in a QQuickView) over services built by the test: the
// controller on an in-memory store, the sign-in service driving a scripted Google sign-in client and
// exchanging tokens with a fake backend on 127.0.0.1. Warnings printed while the scene lives are kept
// so that tests can require a clean run.

#include "controller/noonstride_controller.h"
#include "controller_harness.h"
#include "fake_backend.h"
#include "quick_scene.h"
#include "services/signin/google_auth_service.h"
#include "services/signin/google_sign_in_client.h"

#include <QNetworkAccessManager>
#include <optional>

namespace noonstride::test {

// A Google sign-in client whose answers the test decides. Initialisation waits at `initialization`
// (open unless the test holds it); an account in `remembered` is restored silently at start; an
// interactive sign-in signs in `nextAccount`.
class ScriptedSignInClient : public GoogleSignInClient
{
public:
    Gate initialization;
    std::optional<GoogleAccount> remembered;
    GoogleAccount nextAccount{.id = QStringLiteral("g-1"),
                              .email = QStringLiteral("hanako@example.com"),
                              .displayName = QStringLiteral("Hanako Yamada"),
                              .idToken = QStringLiteral("id-token-1")};
    int signOuts = 0;

    QCoro::Task<> initialize(std::optional<QString>, std::optional<QString>) override
    {
        co_await initialization.wait();
    }
    QCoro::Task<> attemptLightweightAuthentication() override
    {
        if (remembered)
            emit signedIn(*remembered);
        co_return;
    }
    QCoro::Task<GoogleAccount> authenticate() override
    {
        remembered = nextAccount;
        emit signedIn(nextAccount);
        co_return nextAccount;
    }
    QCoro::Task<> signOut() override
    {
        ++signOuts;
        remembered.reset();
        emit signedOut();
        co_return;
    }
};

// Runs a task to its end in the background; its failure is published by the object that ran it.
inline QCoro::Task<> runIgnoringFailure(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (const std::exception &) {
    }
}

class ShellScene : public QuickScene
{
public:
    // What the test decides before the scene starts.
    struct Options
    {
        // Extra lines of the configuration file (after the backend's address).
        QString configLines;
        // Sign-in initialisation waits until the test opens scriptedClient.initialization.
        bool holdSignInInitialization = false;
        // The controller's load waits at the returned gate of holdLoad().
        bool holdLoad = false;
        // Restored silently at start: the user of an earlier run.
        std::optional<GoogleAccount> rememberedAccount;
        // Searches answered by the built-in mock provider rather than scripted by the test.
        bool mockProvider = false;
        int width = 1000;
        int height = 800;
    };

    ControllerHarness data;
    testing::FakeBackend backend;
    QNetworkAccessManager network;
    ScriptedSignInClient scriptedClient;
    GoogleAuthService auth{data.configService, scriptedClient, network};
    std::shared_ptr<Gate> loadGate;

    ShellScene() = default;
    ~ShellScene() override
    {
        // The screens go first, while everything they read still exists.
        view.setSource(QUrl());
        auth.dispose();
    }

    // Starts like the composition root does: the controller's load and the sign-in initialisation
    // together, neither waiting for the other, then the screen.
    void start(Options options)
    {
        backend.start();
        data.assets.files.insert(QString::fromLatin1(LocalConfigService::envPath),
                                 QStringLiteral("API_BASE_URL=%1\n").arg(backend.baseUrl()) +
                                     options.configLines);
        if (!options.holdSignInInitialization)
            scriptedClient.initialization.open();
        scriptedClient.remembered = options.rememberedAccount;
        data.useMockProvider = options.mockProvider;
        if (options.holdLoad)
            loadGate = data.store.holdNext(QStringLiteral("base_location"));

        runIgnoringFailure(data.controller.load());
        auth.initialize();

        QQmlEngine::setObjectOwnership(&data.controller, QQmlEngine::CppOwnership);
        QQmlEngine::setObjectOwnership(&auth, QQmlEngine::CppOwnership);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(&data.controller)},
                                   {QStringLiteral("authService"), QVariant::fromValue(&auth)}});
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Noonstride/AppRoot.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready) << errorsText().toStdString();
        view.resize(options.width, options.height);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        settle();
    }

    // The screen AppRoot shows: the object name of its loader's item.
    QString screen() const
    {
        auto *loader = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("screenLoader"));
        if (!loader)
            return QStringLiteral("<no loader>");
        auto *item = loader->property("item").value<QQuickItem *>();
        return item ? item->objectName() : QStringLiteral("<none>");
    }
    bool waitForScreen(const QString &name)
    {
        const bool shown = QTest::qWaitFor([&] { return screen() == name; }, sceneWaitMs);
        settle();
        return shown;
    }

    // Signs in through the sign-in screen's button and waits for the home screen.
    void signInThroughScreen()
    {
        ASSERT_TRUE(waitForScreen(QStringLiteral("signInScreen"))) << screen().toStdString();
        clickNamed(QStringLiteral("googleSignInButton"));
        ASSERT_TRUE(waitForScreen(QStringLiteral("home"))) << screen().toStdString();
    }
};

} // namespace noonstride::test
