/*
 * Drives the app shell through ShellScene: the loading and sign-in screens, load failure with
 * retry and reset, and the switch between bottom bar and rail at 1080 px. It also covers the
 * header's labels and sign-out, tab views that stay alive across switches and layout changes, and
 * a fresh home after signing in again. Tests start a scene through start or startSignedIn, or
 * build one by hand when the store must be seeded before start. The fixture's recorder collects
 * QML warnings, and TearDown fails the test on any of them after destroying the scene.
 */
#include "shell_scene.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QStyleHints>
#include <memory>

namespace noonstride::test {
namespace {

const QString signedInUser = QStringLiteral("Hanako Yamada");

// The id and token are built from the address, so each address gives a distinct account.
GoogleAccount account(const QString &email, std::optional<QString> displayName)
{
    return GoogleAccount{.id = QStringLiteral("g-") + email,
                         .email = email,
                         .displayName = std::move(displayName),
                         .idToken = QStringLiteral("token-for-") + email};
}

class ShellScreensTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The offscreen platform has no OpenGL; elsewhere (say under Xvfb) the default renderer draws.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // As on a desktop with a mouse; the offscreen platform turns hover effects off.
        QGuiApplication::styleHints()->setUseHoverEffects(true);
    }

    void TearDown() override
    {
        // The scene is destroyed before the check so warnings raised during teardown count as
        // well.
        scene.reset();
        // Every screen built and torn down without a single warning from QML (bindings, layouts, images).
        EXPECT_TRUE(recorder.warnings().isEmpty())
            << "warnings:\n"
            << recorder.warnings().join(QLatin1Char('\n')).toStdString();
    }

    ShellScene &start(ShellScene::Options options = {})
    {
        scene = std::make_unique<ShellScene>();
        scene->start(std::move(options));
        return *scene;
    }

    // A scene whose user of an earlier run is restored at start, shown at the home screen.
    ShellScene &startSignedIn(ShellScene::Options options = {})
    {
        // Overrides any rememberedAccount the caller set in options.
        options.rememberedAccount = account(QStringLiteral("hanako@example.com"), signedInUser);
        ShellScene &s = start(std::move(options));
        EXPECT_TRUE(s.waitForScreen(QStringLiteral("home"))) << s.screen().toStdString();
        return s;
    }

    bool shown(const QString &name) const
    {
        // A missing item counts as not shown.
        QQuickItem *item = scene->find(name);
        return item && item->isVisible();
    }

    WarningRecorder recorder;
    std::unique_ptr<ShellScene> scene;
};

TEST_F(ShellScreensTest, LoadingPageWhileSignInInitialisesThenSignInScreen)
{
    ShellScene &s = start({.holdSignInInitialization = true});
    EXPECT_EQ(s.screen(), QStringLiteral("loadingPage"));
    // Only the ring: no header, no sign-in button.
    EXPECT_FALSE(shown(QStringLiteral("homeHeader")));
    EXPECT_FALSE(shown(QStringLiteral("googleSignInButton")));

    s.scriptedClient.initialization.open();
    EXPECT_TRUE(s.waitForScreen(QStringLiteral("signInScreen"))) << s.screen().toStdString();
    EXPECT_TRUE(shown(QStringLiteral("googleSignInButton")));
}

TEST_F(ShellScreensTest, SignedInWhileTheControllerLoadsShowsTheHomeLoadingPage)
{
    ShellScene &s = startSignedIn({.holdLoad = true});
    ASSERT_TRUE(s.data.controller.isLoading());
    EXPECT_EQ(s.screen(), QStringLiteral("home"));
    QQuickItem *home = s.find(QStringLiteral("home"));
    ASSERT_NE(home, nullptr);
    QQuickItem *loading = s.find(QStringLiteral("loadingPage"), home);
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->isVisible());
    EXPECT_FALSE(shown(QStringLiteral("homeHeader")));
    EXPECT_FALSE(shown(QStringLiteral("tabStack")));
    EXPECT_FALSE(shown(QStringLiteral("navigationBar")));

    s.loadGate->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.data.controller.isLoading(); }, sceneWaitMs));
    s.settle();
    EXPECT_FALSE(loading->isVisible());
    EXPECT_TRUE(shown(QStringLiteral("homeHeader")));
    EXPECT_TRUE(shown(QStringLiteral("tabStack")));
    EXPECT_TRUE(shown(QStringLiteral("navigationBar")));
    EXPECT_FALSE(shown(QStringLiteral("loadFailedPage")));
}

TEST_F(ShellScreensTest, LoadFinishedBeforeSignInShowsHomeAtOnce)
{
    // The controller lives across sign-in: its data is ready when the user arrives.
    ShellScene &s = start();
    ASSERT_TRUE(s.waitForScreen(QStringLiteral("signInScreen")));
    // The controller finished loading before the user signed in, so the home screen must appear
    // without its loading page.
    ASSERT_FALSE(s.data.controller.isLoading());
    s.signInThroughScreen();
    EXPECT_TRUE(shown(QStringLiteral("homeHeader")));
    EXPECT_FALSE(shown(QStringLiteral("loadingPage")));
}

TEST_F(ShellScreensTest, LoadFailureOffersRetry)
{
    scene = std::make_unique<ShellScene>();
    ShellScene &s = *scene;
    // Truncated JSON is seeded before start so the first load fails; that is why this test builds
    // the scene by hand instead of using startSignedIn.
    s.data.store.values.insert(QStringLiteral("records"), QByteArrayLiteral("[{\"id\": "));
    s.start({.rememberedAccount = account(QStringLiteral("hanako@example.com"), signedInUser)});
    ASSERT_TRUE(s.waitForScreen(QStringLiteral("home")));
    ASSERT_FALSE(s.data.controller.loadError().isEmpty());

    EXPECT_TRUE(shown(QStringLiteral("loadFailedPage")));
    EXPECT_FALSE(shown(QStringLiteral("homeHeader")));
    EXPECT_FALSE(shown(QStringLiteral("tabStack")));
    QQuickItem *errorText = s.find(QStringLiteral("loadErrorText"));
    ASSERT_NE(errorText, nullptr);
    EXPECT_EQ(errorText->property("text").toString(), s.data.controller.loadError());
    QQuickItem *retry = s.find(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->property("text").toString(), QStringLiteral("再試行"));

    // Retrying while the data is still unreadable keeps the page and the reason.
    s.click(retry);
    // Retrying while the data is still unreadable must leave the failure page and its error in
    // place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.data.controller.isLoading(); }, sceneWaitMs));
    s.settle();
    EXPECT_TRUE(shown(QStringLiteral("loadFailedPage")));
    EXPECT_FALSE(s.data.controller.loadError().isEmpty());

    // A readable empty list lets the next retry succeed.
    s.data.store.values.insert(QStringLiteral("records"), QByteArrayLiteral("[]"));
    s.click(retry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("homeHeader")); }, sceneWaitMs));
    EXPECT_FALSE(shown(QStringLiteral("loadFailedPage")));
    EXPECT_TRUE(shown(QStringLiteral("tabStack")));
}

TEST_F(ShellScreensTest, ResetAsksFirstAndKeepsABackup)
{
    // Valid JSON that is not a list still fails the load.
    const QByteArray unreadable = QByteArrayLiteral("{\"not\": \"a list\"}");
    scene = std::make_unique<ShellScene>();
    ShellScene &s = *scene;
    s.data.store.values.insert(QStringLiteral("records"), unreadable);
    s.start({.rememberedAccount = account(QStringLiteral("hanako@example.com"), signedInUser)});
    ASSERT_TRUE(s.waitForScreen(QStringLiteral("home")));
    ASSERT_TRUE(shown(QStringLiteral("loadFailedPage")));

    QQuickItem *page = s.find(QStringLiteral("loadFailedPage"));
    auto *dialog = page->findChild<QObject *>(QStringLiteral("resetConfirmDialog"));
    ASSERT_NE(dialog, nullptr);
    const QString dataFolder = s.data.dataDir.filePath(QStringLiteral("data"));

    // Cancelling removes nothing.
    s.clickNamed(QStringLiteral("resetButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, sceneWaitMs));
    EXPECT_TRUE(dialog->property("message").toString().contains(QStringLiteral("バックアップ")))
        << dialog->property("message").toString().toStdString();
    // The buttons are looked up inside the dialog's footer so they are not confused with other
    // buttons of those names.
    auto *footer = dialog->property("footer").value<QQuickItem *>();
    ASSERT_NE(footer, nullptr);
    QQuickItem *cancel = s.find(QStringLiteral("cancelButton"), footer);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->property("text").toString(), QStringLiteral("キャンセル"));
    s.click(cancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }, sceneWaitMs));
    s.settle();
    EXPECT_EQ(s.data.store.values.value(QStringLiteral("records")), unreadable);
    // Cancelling must not even create the data folder that backups go into.
    EXPECT_FALSE(QDir(dataFolder).exists());
    EXPECT_TRUE(shown(QStringLiteral("loadFailedPage")));

    // Confirming backs the data up, clears it and loads again.
    s.clickNamed(QStringLiteral("resetButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, sceneWaitMs));
    QQuickItem *confirm = s.find(QStringLiteral("confirmButton"), footer);
    ASSERT_NE(confirm, nullptr);
    s.click(confirm);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("homeHeader")); }, sceneWaitMs));
    EXPECT_FALSE(shown(QStringLiteral("loadFailedPage")));
    EXPECT_FALSE(s.data.store.values.contains(QStringLiteral("records")));

    const QStringList backups = QDir(dataFolder).entryList({QStringLiteral("noonstride-backup-*.json")});
    ASSERT_EQ(backups.size(), 1);
    QFile backup(QDir(dataFolder).filePath(backups.first()));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    const Json saved = Json::parse(backup.readAll().toStdString());
    EXPECT_EQ(saved["values"]["records"], Json(unreadable.toStdString()));

    // The home screen that replaces the page tells where the backup went, until the notice is closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("resetNotice")); }, sceneWaitMs));
    const QString notice = s.find(QStringLiteral("resetNoticeText"))->property("text").toString();
    // The notice names the backup file itself.
    EXPECT_TRUE(notice.contains(backups.first())) << notice.toStdString();
    s.clickNamed(QStringLiteral("resetNoticeClose"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("resetNotice")); }, sceneWaitMs));
}

TEST_F(ShellScreensTest, NarrowWindowUsesTheBottomBarAndWideOneTheRail)
{
    ShellScene &s = startSignedIn();
    struct Case
    {
        int width;
        bool rail;
    };
    // Widths on both sides of 1080, and then back across it, check the switch in both directions.
    for (const Case c : {Case{1079, false}, Case{1080, true}, Case{1000, false}, Case{1300, true}}) {
        SCOPED_TRACE(c.width);
        s.resize(c.width, 800);
        EXPECT_EQ(shown(QStringLiteral("navigationRail")), c.rail);
        EXPECT_EQ(shown(QStringLiteral("navigationBar")), !c.rail);
        for (const char *label : {"Base", "Register", "Map", "Records"}) {
            EXPECT_EQ(shown(QStringLiteral("rail_") + QLatin1String(label)), c.rail) << label;
            EXPECT_EQ(shown(QStringLiteral("bar_") + QLatin1String(label)), !c.rail) << label;
        }

        QQuickItem *body = s.find(QStringLiteral("tabStack"));
        QQuickItem *area = s.find(QStringLiteral("tabBodyArea"));
        ASSERT_TRUE(body && area);
        const QRectF bodyRect = body->mapRectToScene(QRectF(0, 0, body->width(), body->height()));
        if (c.rail) {
            QQuickItem *rail = s.find(QStringLiteral("navigationRail"));
            // The body sits right of the rail and its 1 px divider.
            EXPECT_DOUBLE_EQ(area->mapToScene(QPointF(0, 0)).x(), rail->width() + 1);
        } else {
            // The body fills the page; the bar is below it.
            EXPECT_DOUBLE_EQ(bodyRect.left(), 0);
            EXPECT_DOUBLE_EQ(bodyRect.width(), c.width);
            QQuickItem *bar = s.find(QStringLiteral("navigationBar"));
            // The body ends at or above the top of the bar.
            EXPECT_LE(bodyRect.bottom(), bar->mapToScene(QPointF(0, 0)).y());
            EXPECT_DOUBLE_EQ(bar->width(), c.width);
        }
    }
}

// Choosing a destination never moves the body: the rail keeps its width whichever label is bold, and
// every destination's icon takes the colour of its label.
TEST_F(ShellScreensTest, RailKeepsItsWidthAndIconsFollowTheSelection)
{
    // 1300 px is wide, so the rail is used.
    ShellScene &s = startSignedIn({.width = 1300});
    QQuickItem *area = s.find(QStringLiteral("tabBodyArea"));
    const double bodyLeft = area->mapToScene(QPointF(0, 0)).x();
    for (const char *label : {"Register", "Map", "Records", "Base"}) {
        SCOPED_TRACE(label);
        s.clickNamed(QStringLiteral("rail_") + QLatin1String(label));
        EXPECT_DOUBLE_EQ(area->mapToScene(QPointF(0, 0)).x(), bodyLeft);
        for (const char *other : {"Base", "Register", "Map", "Records"}) {
            QQuickItem *destination = s.find(QStringLiteral("rail_") + QLatin1String(other));
            // The selected destination takes the accent colour and every other one the muted
            // colour.
            const QColor expected(std::string(label) == other ? QStringLiteral("#0F766E")
                                                              : QStringLiteral("#5F5A50"));
            EXPECT_EQ(destination->property("tint").value<QColor>(), expected) << other;
        }
    }
}

TEST_F(ShellScreensTest, WideBodyIsCentredAndAtMost1280Wide)
{
    ShellScene &s = startSignedIn({.width = 1300, .height = 850});
    for (const int width : {1300, 1600, 2400}) {
        SCOPED_TRACE(width);
        s.resize(width, 850);
        QQuickItem *body = s.find(QStringLiteral("tabStack"));
        QQuickItem *area = s.find(QStringLiteral("tabBodyArea"));
        ASSERT_TRUE(body && area);
        // At 2400 px the area is wider than 1280, so the body is 1280 px wide and its x is half
        // the leftover width.
        const double expectedWidth = std::min(area->width(), 1280.0);
        EXPECT_DOUBLE_EQ(body->width(), expectedWidth);
        // Centred, to the whole pixel.
        EXPECT_NEAR(body->x(), (area->width() - expectedWidth) / 2, 0.5);
        EXPECT_DOUBLE_EQ(body->height(), area->height());
        // The visible tab takes the body's width.
        QQuickItem *base = s.find(QStringLiteral("baseTab"));
        ASSERT_NE(base, nullptr);
        EXPECT_DOUBLE_EQ(base->width(), expectedWidth);
    }
    // 2400 leaves room on both sides of the 1280-wide body.
    EXPECT_GT(s.find(QStringLiteral("tabStack"))->x(), 0);
}

TEST_F(ShellScreensTest, ProviderLabelFollowsTheConfiguration)
{
    struct Case
    {
        const char *config;
        const char *label;
    };
    const Case cases[] = {
        {"PLACE_SEARCH_PROVIDER=yahoo\nYAHOO_API_KEY=key-1\n", "Yahoo"},
        {"PLACE_SEARCH_PROVIDER=YAHOO\nYAHOO_API_KEY=key-1\n", "Yahoo"},
        // Without a key the searches go through the proxy (by default at the backend): still Yahoo.
        {"PLACE_SEARCH_PROVIDER=yahoo\nYAHOO_API_KEY=\n", "Yahoo"},
        {"PLACE_SEARCH_PROVIDER=yahoo\nYAHOO_API_KEY=\nYAHOO_PROXY_BASE_URL=https://proxy.example\n",
         "Yahoo"},
        // Any other provider name is the built-in mock, whatever key is set.
        {"PLACE_SEARCH_PROVIDER=Mock\nYAHOO_API_KEY=key-1\n", "Mock Search"},
        {"PLACE_SEARCH_PROVIDER=mock\nYAHOO_API_KEY=key-1\n", "Mock Search"},
        // The defaults: Yahoo through the backend's proxy.
        {"", "Yahoo"},
    };
    ShellScene &s = startSignedIn();
    QQuickItem *label = s.find(QStringLiteral("providerLabel"));
    ASSERT_NE(label, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config);
        // Each case rewrites the env file, keeping API_BASE_URL pointed at the test backend, and
        // retryLoad makes the controller read it again.
        s.data.assets.files.insert(QString::fromLatin1(LocalConfigService::envPath),
                                   QStringLiteral("API_BASE_URL=%1\n").arg(s.backend.baseUrl()) +
                                       QString::fromUtf8(c.config));
        run(s.data.controller.retryLoad());
        s.settle();
        EXPECT_EQ(label->property("label").toString(), QString::fromUtf8(c.label));
        // Exactly one match: the provider name appears once in the header.
        EXPECT_EQ(s.findVisibleText(QString::fromUtf8(c.label), s.find(QStringLiteral("homeHeader"))).size(),
                  1);
    }
}

TEST_F(ShellScreensTest, HeaderNamesTheUserByDisplayNameOrEmail)
{
    struct Case
    {
        std::optional<QString> displayName;
        // What the backend says the e-mail address is; the account's own when it says nothing.
        QByteArray backendReply;
        QString shown;
    };
    // Display name first; an empty one falls back to the backend's e-mail address, and with
    // neither, the account's own address is shown.
    const Case cases[] = {
        {QStringLiteral("Hanako Yamada"), R"({"user":{"email":"hanako@backend.example"}})",
         QStringLiteral("Hanako Yamada")},
        {QStringLiteral(""), R"({"user":{"email":"hanako@backend.example"}})",
         QStringLiteral("hanako@backend.example")},
        {std::nullopt, R"({"sessionToken":"s-1"})", QStringLiteral("taro@example.com")},
    };
    ShellScene &s = start();
    ASSERT_TRUE(s.waitForScreen(QStringLiteral("signInScreen")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        s.backend.body = c.backendReply;
        // Set before each sign-in so every case signs in with its own display name.
        s.scriptedClient.nextAccount = account(QStringLiteral("taro@example.com"), c.displayName);
        s.signInThroughScreen();
        QQuickItem *user = s.find(QStringLiteral("userLabel"));
        ASSERT_NE(user, nullptr);
        EXPECT_TRUE(user->isVisible());
        EXPECT_EQ(user->property("text").toString(), c.shown);

        // Signing out brings the next case back to the sign-in screen.
        s.clickNamed(QStringLiteral("signOutButton"));
        ASSERT_TRUE(s.waitForScreen(QStringLiteral("signInScreen")));
    }
}

TEST_F(ShellScreensTest, HeaderItemsAreInOrderAtTheRightEnd)
{
    ShellScene &s = startSignedIn();
    for (const int width : {1000, 1300}) {
        SCOPED_TRACE(width);
        s.resize(width, 800);
        QQuickItem *user = s.find(QStringLiteral("userLabel"));
        QQuickItem *provider = s.find(QStringLiteral("providerLabel"));
        QQuickItem *signOut = s.find(QStringLiteral("signOutButton"));
        ASSERT_TRUE(user && provider && signOut);
        // The user label, the provider label and the sign-out button run left to right, and
        // sign-out ends within 24 px of the window's right edge.
        const double userRight = user->mapToScene(QPointF(user->width(), 0)).x();
        const double providerLeft = provider->mapToScene(QPointF(0, 0)).x();
        const double providerRight = provider->mapToScene(QPointF(provider->width(), 0)).x();
        const double signOutLeft = signOut->mapToScene(QPointF(0, 0)).x();
        const double signOutRight = signOut->mapToScene(QPointF(signOut->width(), 0)).x();
        EXPECT_LE(userRight, providerLeft);
        EXPECT_LE(providerRight, signOutLeft);
        EXPECT_LE(signOutRight, width);
        EXPECT_GT(signOutRight, width - 24);
        // All of them inside the bar.
        QQuickItem *header = s.find(QStringLiteral("homeHeader"));
        const QRectF bar = header->mapRectToScene(QRectF(0, 0, header->width(), header->height()));
        for (QQuickItem *item : {user, provider, signOut}) {
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            EXPECT_TRUE(bar.contains(box)) << item->objectName().toStdString();
        }
    }
}

TEST_F(ShellScreensTest, SignOutButtonHasItsTooltipAndSignsOut)
{
    ShellScene &s = startSignedIn();
    QQuickItem *button = s.find(QStringLiteral("signOutButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(s.findVisibleText(QStringLiteral("Sign out")).isEmpty());

    // The pointer enters the window first, then moves onto the button.
    QTest::mouseMove(&s.view, s.centreOf(button) + QPoint(1, 0));
    QTest::mouseMove(&s.view, s.centreOf(button));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->property("hovered").toBool(); }, sceneWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.findVisibleText(QStringLiteral("Sign out")).isEmpty(); },
                                sceneWaitMs))
        << "no tooltip while hovering";

    s.click(button);
    EXPECT_TRUE(s.waitForScreen(QStringLiteral("signInScreen"))) << s.screen().toStdString();
    // The sign-in client is asked to sign out exactly once.
    EXPECT_EQ(s.scriptedClient.signOuts, 1);
    EXPECT_FALSE(s.auth.isSignedIn());
}

// The four views of one home screen, in stack order.
QList<QQuickItem *> tabViews(const ShellScene &s)
{
    // Views not yet made come back as nullptr, so the list always has four entries.
    QList<QQuickItem *> views;
    for (const char *name : {"baseTab", "registerTab", "mapTab", "recordsTab"})
        views.append(s.find(QString::fromLatin1(name)));
    return views;
}

TEST_F(ShellScreensTest, SwitchingTabsKeepsEveryViewAlive)
{
    ShellScene &s = startSignedIn();
    // The home screen opens with the Base view alone; each other view is made when its tab is first shown.
    EXPECT_EQ(tabViews(s),
              (QList<QQuickItem *>{s.find(QStringLiteral("baseTab")), nullptr, nullptr, nullptr}));
    for (const int width : {1000, 1300}) {
        SCOPED_TRACE(width);
        s.resize(width, 800);
        // The same 1080 px threshold decides whether the bar or the rail destinations are clicked.
        const QString prefix = width < 1080 ? QStringLiteral("bar_") : QStringLiteral("rail_");
        // Visiting every tab once makes all four views exist before they are watched.
        for (const char *label : {"Register", "Map", "Records", "Base"})
            s.clickNamed(prefix + QLatin1String(label));

        const QList<QQuickItem *> views = tabViews(s);
        ASSERT_EQ(views.size(), 4);
        QList<QPointer<QQuickItem>> watched;
        for (QQuickItem *view : views) {
            ASSERT_NE(view, nullptr);
            watched.append(view);
            // A mark that a rebuilt view would not carry.
            view->setProperty("testMark", width);
        }

        struct Step
        {
            const char *destination;
            int index;
        };
        // Map, Base, Map again: the map comes back as it was left; then the other two.
        for (const Step step : {Step{"Map", 2}, Step{"Base", 0}, Step{"Map", 2}, Step{"Records", 3},
                                Step{"Register", 1}, Step{"Base", 0}}) {
            SCOPED_TRACE(step.destination);
            s.clickNamed(prefix + QLatin1String(step.destination));
            QQuickItem *home = s.find(QStringLiteral("home"));
            EXPECT_EQ(home->property("selectedTab").toInt(), step.index);
            const QList<QQuickItem *> now = tabViews(s);
            for (int i = 0; i < 4; ++i) {
                ASSERT_FALSE(watched[i].isNull()) << "view " << i << " was destroyed";
                EXPECT_EQ(now[i], watched[i].data()) << "view " << i << " was rebuilt";
                EXPECT_EQ(now[i]->property("testMark").toInt(), width);
                // Only the selected view is visible; the others stay alive but hidden.
                EXPECT_EQ(now[i]->isVisible(), i == step.index) << "view " << i;
            }
            // The chosen destination is marked selected, the others not.
            for (const char *label : {"Base", "Register", "Map", "Records"}) {
                QQuickItem *destination = s.find(prefix + QLatin1String(label));
                EXPECT_EQ(destination->property("selected").toBool(),
                          QLatin1String(label) == QLatin1String(step.destination))
                    << label;
            }
        }
    }
}

TEST_F(ShellScreensTest, LayoutChangeKeepsTheSelectedTabAndViews)
{
    ShellScene &s = startSignedIn();
    // The default window is narrow, so the bottom bar's destination is clicked.
    s.clickNamed(QStringLiteral("bar_Records"));
    const QPointer<QQuickItem> records = s.find(QStringLiteral("recordsTab"));
    // Growing to 1300 px switches to the rail, and Records must stay selected with the same view.
    s.resize(1300, 800);
    EXPECT_EQ(s.find(QStringLiteral("home"))->property("selectedTab").toInt(), 3);
    EXPECT_EQ(s.find(QStringLiteral("recordsTab")), records.data());
    EXPECT_TRUE(records->isVisible());
    EXPECT_TRUE(s.find(QStringLiteral("rail_Records"))->property("selected").toBool());
}

TEST_F(ShellScreensTest, SignInAgainStartsAFreshHomeOnTheBaseTab)
{
    ShellScene &s = startSignedIn();
    s.clickNamed(QStringLiteral("bar_Map"));
    const QPointer<QQuickItem> oldHome = s.find(QStringLiteral("home"));
    ASSERT_EQ(oldHome->property("selectedTab").toInt(), 2);
    const int loads = s.data.notifications;

    s.clickNamed(QStringLiteral("signOutButton"));
    ASSERT_TRUE(s.waitForScreen(QStringLiteral("signInScreen")));
    s.signInThroughScreen();

    // The old home is destroyed, not reused, when the new one is made.
    EXPECT_TRUE(QTest::qWaitFor([&] { return oldHome.isNull(); }, sceneWaitMs)) << "old home kept";
    QQuickItem *home = s.find(QStringLiteral("home"));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->property("selectedTab").toInt(), 0);
    EXPECT_TRUE(s.find(QStringLiteral("baseTab"))->isVisible());
    // As at first start, the Map view is made only when its tab is first shown.
    EXPECT_EQ(s.find(QStringLiteral("mapTab")), nullptr)
        << "the new home made the Map view before it was shown";
    EXPECT_TRUE(s.find(QStringLiteral("bar_Base"))->property("selected").toBool());
    // The controller lived on: nothing was loaded again.
    EXPECT_EQ(s.data.notifications, loads);
    EXPECT_FALSE(s.data.controller.isLoading());
    EXPECT_TRUE(shown(QStringLiteral("homeHeader")));
}

// Pictures of the home screen in both layouts. Saved when NOONSTRIDE_SCREENSHOT_DIR names a folder.
TEST_F(ShellScreensTest, HomeScreenRendersInBothLayouts)
{
    ShellScene &s =
        startSignedIn({.configLines = QStringLiteral("PLACE_SEARCH_PROVIDER=yahoo\nYAHOO_API_KEY=k\n")});
    struct Shot
    {
        int width;
        int height;
        const char *file;
    };
    // Empty when unset, and then nothing is saved.
    const QString folder = qEnvironmentVariable("NOONSTRIDE_SCREENSHOT_DIR");
    for (const Shot shot : {Shot{1000, 800, "home-narrow.png"}, Shot{1300, 850, "home-wide.png"}}) {
        SCOPED_TRACE(shot.file);
        s.resize(shot.width, shot.height);
        const QImage image = s.grab();
        ASSERT_FALSE(image.isNull());
        // Grabbed images are in device pixels, so the expected size is scaled by the pixel ratio.
        EXPECT_EQ(image.size(), QSize(shot.width, shot.height) * s.view.devicePixelRatio());
        // The header bar was drawn across the top, in the surface colour.
        const int y = int(10 * s.view.devicePixelRatio());
        EXPECT_EQ(image.pixelColor(2, y), QColor(QStringLiteral("#FFFBF5")));
        EXPECT_EQ(image.pixelColor(image.width() - 3, y), QColor(QStringLiteral("#FFFBF5")));
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            EXPECT_TRUE(image.save(QDir(folder).filePath(QString::fromLatin1(shot.file))));
        }
    }
}

} // namespace
} // namespace noonstride::test
