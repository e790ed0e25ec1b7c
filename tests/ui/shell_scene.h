#pragma once

// The application's real screen (AppRoot.qml in a QQuickView) over services built by the test: the
// controller on an in-memory store, the sign-in service driving a scripted Google sign-in client and
// exchanging tokens with a fake backend on 127.0.0.1. Warnings printed while the scene lives are kept
// so that tests can require a clean run.

#include "controller/noonstride_controller.h"
#include "controller_harness.h"
#include "fake_backend.h"
#include "services/signin/google_auth_service.h"
#include "services/signin/google_sign_in_client.h"

#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace noonstride::test {

inline constexpr int sceneWaitMs = 10000;

// Keeps every warning (and worse) printed while it is installed; the previous handler still prints them.
class WarningRecorder
{
public:
    WarningRecorder()
    {
        current() = this;
        m_previous = qInstallMessageHandler(&WarningRecorder::handle);
    }
    ~WarningRecorder()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    WarningRecorder(const WarningRecorder &) = delete;
    WarningRecorder &operator=(const WarningRecorder &) = delete;

    QStringList warnings() const
    {
        QMutexLocker lock(&m_mutex);
        return m_warnings;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_warnings.clear();
    }

private:
    static WarningRecorder *&current()
    {
        static WarningRecorder *recorder = nullptr;
        return recorder;
    }

    // The offscreen platform says so whenever a window asks for what it cannot do; not a fault of ours.
    static bool isPlatformNoise(const QString &message)
    {
        return message.startsWith(QLatin1String("This plugin does not support"));
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (WarningRecorder *recorder = current();
            recorder && type != QtDebugMsg && type != QtInfoMsg && !isPlatformNoise(message)) {
            QMutexLocker lock(&recorder->m_mutex);
            const QString category = context.category ? QString::fromUtf8(context.category) : QString();
            recorder->m_warnings.append(category.isEmpty() || category == QLatin1String("default")
                                            ? message
                                            : category + QLatin1String(": ") + message);
        }
        if (WarningRecorder *recorder = current(); recorder && recorder->m_previous)
            recorder->m_previous(type, context, message);
    }

    mutable QMutex m_mutex;
    QStringList m_warnings;
    QtMessageHandler m_previous = nullptr;
};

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

class ShellScene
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
        int width = 1000;
        int height = 800;
    };

    ControllerHarness data;
    testing::FakeBackend backend;
    QNetworkAccessManager network;
    ScriptedSignInClient scriptedClient;
    GoogleAuthService auth{data.configService, scriptedClient, network};
    QQuickView view;
    std::shared_ptr<Gate> loadGate;

    ShellScene() = default;
    ShellScene(const ShellScene &) = delete;
    ShellScene &operator=(const ShellScene &) = delete;
    ~ShellScene()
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
        if (options.holdLoad)
            loadGate = data.store.holdNext(QStringLiteral("base_location"));

        runIgnoringFailure(data.controller.load());
        auth.initialize();

        QQmlEngine::setObjectOwnership(&data.controller, QQmlEngine::CppOwnership);
        QQmlEngine::setObjectOwnership(&auth, QQmlEngine::CppOwnership);
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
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

    QString errorsText() const
    {
        QStringList lines;
        for (const QQmlError &error : view.errors())
            lines.append(error.toString());
        return lines.join(QLatin1Char('\n'));
    }

    // Waits for the next frame, so that layouts have been polished and the scene shows the state.
    void settle()
    {
        QSignalSpy frames(&view, &QQuickWindow::frameSwapped);
        view.update();
        EXPECT_TRUE(frames.wait(sceneWaitMs)) << "no frame was drawn";
    }

    void resize(int width, int height)
    {
        view.resize(width, height);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.rootObject()->width() == width; }, sceneWaitMs));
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

    // The first item of that name in the visual tree (popups included: they live in the overlay).
    QQuickItem *find(const QString &name, QQuickItem *from = nullptr) const
    {
        for (QQuickItem *child : (from ? from : view.contentItem())->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *match = find(name, child))
                return match;
        }
        return nullptr;
    }
    // Every visible item in the tree whose `text` (or Tag `label`) is `text`.
    QList<QQuickItem *> findVisibleText(const QString &text, QQuickItem *from = nullptr) const
    {
        QList<QQuickItem *> found;
        for (QQuickItem *child : (from ? from : view.contentItem())->childItems()) {
            if (!child->isVisible())
                continue;
            if (child->property("text").toString() == text)
                found.append(child);
            found.append(findVisibleText(text, child));
        }
        return found;
    }

    QPoint centreOf(const QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // A real click in the middle of the item.
    void click(const QQuickItem *item)
    {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible()) << item->objectName().toStdString() << " is hidden";
        QTest::mouseClick(&view, Qt::LeftButton, {}, centreOf(item));
        settle();
    }
    void clickNamed(const QString &name)
    {
        QQuickItem *item = find(name);
        ASSERT_NE(item, nullptr) << "no item " << name.toStdString();
        click(item);
    }

    // Signs in through the sign-in screen's button and waits for the home screen.
    void signInThroughScreen()
    {
        ASSERT_TRUE(waitForScreen(QStringLiteral("signInScreen"))) << screen().toStdString();
        clickNamed(QStringLiteral("googleSignInButton"));
        ASSERT_TRUE(waitForScreen(QStringLiteral("home"))) << screen().toStdString();
    }

    QImage grab() { return view.grabWindow(); }
};

} // namespace noonstride::test
