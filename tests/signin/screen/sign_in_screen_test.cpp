/*
 * Drives the QML sign-in screen in a software-rendered window, backed by the real
 * GoogleAuthService, a scripted Google client and a fake backend. The tests check texts, geometry,
 * the button's busy and idle states, and error messages. SetUp starts the backend, puts the
 * configuration into a MemoryAssetBundle and initialises the service. It then creates
 * NoonstrideSignInScreen with the service as authService. Tests find items by objectName, measure
 * them in window coordinates, and call settle after each resize so that layouts are polished
 * before anything is measured. ScriptedSignInClient's authenticate suspends until the test ends it
 * with succeed or fail.
 */
#include "fake_backend.h"
#include "memory_stores.h"
#include "services/signin/google_auth_service.h"
#include "task_outcome.h"

#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>
#include <memory>
#include <qcoro/qcorosignal.h>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace noonstride::testing {
namespace {

// One generous timeout shared by every wait, so slow machines do not produce false failures.
constexpr int waitMs = 10000;

// A Google sign-in client whose interactive sign-in waits until the test decides how it ends.
class ScriptedSignInClient : public GoogleSignInClient
{
    Q_OBJECT

public:
    // Counted so that tests can prove a click on the busy button starts no second sign-in.
    int authenticateCalls = 0;

    QCoro::Task<> initialize(std::optional<QString>, std::optional<QString>) override { co_return; }
    QCoro::Task<> attemptLightweightAuthentication() override { co_return; }

    QCoro::Task<GoogleAccount> authenticate() override
    {
        ++authenticateCalls;
        // Suspends until the next settled signal, so succeed or fail must be called only once this
        // await is reached; the tests first wait for isSigningIn, otherwise the emission would be
        // missed and the sign-in would hang.
        co_await qCoro(this, &ScriptedSignInClient::settled);
        if (m_failure) {
            // Copied and cleared before throwing, so a later attempt does not raise the same
            // failure again.
            const GoogleSignInException failure = *m_failure;
            m_failure.reset();
            // Like the real client: the failure is raised and reported on the event stream too.
            emit authenticationFailed(std::make_exception_ptr(failure));
            throw failure;
        }
        emit signedIn(m_account);
        GoogleAccount account = m_account;
        co_return account;
    }

    QCoro::Task<> signOut() override
    {
        emit signedOut();
        co_return;
    }

    // Ends the running interactive sign-in.
    void succeed(GoogleAccount account)
    {
        // Clears any pending failure so that the next settle ends in success.
        m_account = std::move(account);
        m_failure.reset();
        emit settled();
    }
    void fail(GoogleSignInException failure)
    {
        m_failure = std::move(failure);
        emit settled();
    }

signals:
    void settled();

private:
    GoogleAccount m_account;
    std::optional<GoogleSignInException> m_failure;
};

// The account the scripted client hands back on success; its fields are never checked against a
// real provider here.
const GoogleAccount hanako{
    .id = QStringLiteral("g-1"),
    .email = QStringLiteral("hanako@example.com"),
    .displayName = QStringLiteral("Hanako"),
    .idToken = QStringLiteral("header.payload.signature"),
};

// Compared with the button's text and also listed in screenTexts, because the button's label
// counts among the visible texts.
const QString buttonLabel = QStringLiteral("Google でサインイン");

// Every text the signed-out user reads, as the screen must write it.
const QStringList screenTexts = {
    QStringLiteral("Lunch Distance Tracker"),
    QStringLiteral("Noonstride"),
    QStringLiteral(
        "基準地点から店までの距離＆階数の組み合わせて到達難易度、行ったお店の一覧をまとめて記録できるラン"
        "チログアプリ。"),
    QStringLiteral("Google Sign-In"),
    QStringLiteral("Yahoo"),
    QStringLiteral("Building + Floor Fallback"),
    QStringLiteral("Search"),
    QStringLiteral("店名で候補を探し、見つからない時は建物名と住所から補完します。"),
    QStringLiteral("Measure"),
    QStringLiteral("基準地点からの距離と階数を使って、移動の負荷を可視化します。"),
    QStringLiteral("Record"),
    QStringLiteral("候補選択でも手入力でも、後から見返せる形でランチ記録を残せます。"),
    QStringLiteral("Sign In"),
    QStringLiteral("Google アカウントでサインインして、基準地点からの距離と階数をまとめて記録します。"),
    buttonLabel,
    QStringLiteral("メール認証は後続対応です。先行公開版では Google ログインのみ提供します。"),
};

// The screen as the shell shows it: the real sign-in service, initialised over the scripted client, with
// the fake backend behind it.
class SignInScreenTest : public ::testing::Test
{
protected:
    // Runs once before any window exists; the software scene graph lets the window render and be
    // grabbed without a GPU.
    static void SetUpTestSuite() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void SetUp() override
    {
        backend.start();
        // The environment asset gives the client id and points API_BASE_URL at the fake backend;
        // it must be in the bundle before initialize reads the configuration.
        bundle.files.insert(QString::fromLatin1(LocalConfigService::envPath),
                            QStringLiteral("GOOGLE_MACOS_CLIENT_ID=1234-desktop.apps.googleusercontent.com\n"
                                           "API_BASE_URL=%1\n")
                                .arg(backend.baseUrl()));
        // runToEnd returns the escaped exception, so false means initialisation threw nothing.
        EXPECT_FALSE(runToEnd(service.initialize()));
        ASSERT_FALSE(service.isInitializing());
        ASSERT_FALSE(service.errorMessage()) << service.errorMessage()->toStdString();

        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // An inline document that imports the module; a local file URL in the temporary folder
        // gives it a base for resolving anything relative.
        component.setData("import Noonstride\nNoonstrideSignInScreen {}\n",
                          QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("Scene.qml"))));
        // Loading can finish asynchronously, so the test waits for it before asking whether the
        // component is ready.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !component.isLoading(); }, waitMs));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The service is a fixture member, so the QML engine must never try to delete it.
        QQmlEngine::setObjectOwnership(&service, QQmlEngine::CppOwnership);
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("authService"), QVariant::fromValue(static_cast<QObject *>(&service))}})));
        ASSERT_NE(root, nullptr) << component.errorString().toStdString();
        // Parenting under the content item puts the screen where find and visibleTexts begin their
        // searches.
        root->setParentItem(window.contentItem());
        window.resize(1280, 800);
        root->setSize(QSizeF(1280, 800));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();

        button = find("googleSignInButton");
        errorLine = find("signInError");
        ASSERT_TRUE(button && errorLine);
    }

    void showAt(int width, int height)
    {
        window.resize(width, height);
        root->setSize(QSizeF(width, height));
        settle();
    }

    void settle()
    {
        // Pending events are handled first, then the test waits for the polish pass, so anchors
        // and layouts have applied the new size before anything is measured.
        QCoreApplication::processEvents();
        ASSERT_TRUE(QQuickTest::qWaitForPolish(&window, waitMs));
    }

    // Depth-first search in child order that returns the first item with this objectName, or
    // nullptr when there is none.
    QQuickItem *find(const QString &name, QQuickItem *from = nullptr) const
    {
        for (QQuickItem *child : (from ? from : window.contentItem())->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *match = find(name, child))
                return match;
        }
        return nullptr;
    }

    // The item's box in window coordinates.
    static QRectF boxOf(const QQuickItem *item)
    {
        // Scene coordinates make boxes comparable even when the items have different parents.
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    // Vertical distance from the bottom of `upper` to the top of `lower`.
    double gapBetween(const char *upper, const char *lower) const
    {
        // Negative when the lower item starts above the bottom of the upper one.
        return boxOf(find(QString::fromLatin1(lower))).top() -
               boxOf(find(QString::fromLatin1(upper))).bottom();
    }

    // The text items the user can see, in the order of the item tree.
    QList<QQuickItem *> visibleTexts(QQuickItem *from = nullptr) const
    {
        QList<QQuickItem *> texts;
        for (QQuickItem *child : (from ? from : window.contentItem())->childItems()) {
            // A hidden or fully transparent item hides its whole subtree, so none of its
            // descendants are visited.
            if (!child->isVisible() || child->opacity() == 0)
                continue;
            // Any item deriving from QQuickText counts, including the label inside the button; the
            // search still descends into the text's own children.
            if (child->inherits("QQuickText"))
                texts.append(child);
            texts.append(visibleTexts(child));
        }
        return texts;
    }

    QStringList visibleTextValues() const
    {
        QStringList values;
        for (const QQuickItem *text : visibleTexts())
            values.append(text->property("text").toString());
        return values;
    }

    // Clicks through the window at the button's centre, so hit testing and the enabled state
    // decide whether the click lands.
    void clickButton() { QTest::mouseClick(&window, Qt::LeftButton, {}, boxOf(button).center().toPoint()); }

    // Settles after the condition holds, so the visuals have caught up with the service state.
    void waitUntil(const std::function<bool()> &condition)
    {
        ASSERT_TRUE(QTest::qWaitFor(condition, waitMs));
        settle();
    }

    // The button with its icon, enabled, and no busy ring.
    void expectIdleButton() const
    {
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(find("signInIcon")->isVisible());
        EXPECT_FALSE(find("signInBusyRing")->isVisible());
    }

    // Members are built in declaration order, so config, client and network exist before the
    // service that uses them.
    FakeBackend backend;
    QNetworkAccessManager network;
    MemoryAssetBundle bundle;
    LocalConfigService config{bundle, LocalConfigService::Defaults{}};
    ScriptedSignInClient client;
    GoogleAuthService service{config, client, network};
    QQmlEngine engine;
    QQuickWindow window;
    // Declared after the window and engine, so the screen is destroyed before both of them.
    std::unique_ptr<QQuickItem> root;
    QQuickItem *button = nullptr;
    QQuickItem *errorLine = nullptr;
};

TEST_F(SignInScreenTest, IdleButtonInvitesTheSignIn)
{
    EXPECT_EQ(button->property("text").toString(), buttonLabel);
    expectIdleButton();
    EXPECT_EQ(button->height(), 52);
    EXPECT_EQ(button->property("background").value<QQuickItem *>()->property("radius").toDouble(), 18);
    // Full width of the card, inside its margin of 28.
    const QRectF card = boxOf(find("signInCard"));
    // The button spans the card, inset 28 on each side.
    EXPECT_EQ(boxOf(button).left(), card.left() + 28);
    EXPECT_EQ(boxOf(button).right(), card.right() - 28);
    EXPECT_EQ(client.authenticateCalls, 0);
}

TEST_F(SignInScreenTest, ClickSignsInAndTheButtonFollowsTheService)
{
    // Holding the backend's replies lets the test watch the state after the interactive sign-in
    // ends but before the exchange answers.
    backend.holdReplies = true;
    clickButton();
    // authenticate has already been entered by the time the click returns, so the count is 1
    // immediately.
    EXPECT_EQ(client.authenticateCalls, 1);
    waitUntil([&] { return service.isSigningIn(); });

    // Busy: a small white ring instead of the icon, and no second sign-in.
    EXPECT_FALSE(button->isEnabled());
    const QQuickItem *ring = find("signInBusyRing");
    EXPECT_TRUE(ring->isVisible());
    EXPECT_FALSE(find("signInIcon")->isVisible());
    EXPECT_EQ(ring->size(), QSizeF(16, 16));
    EXPECT_EQ(ring->property("strokeWidth").toDouble(), 2);
    EXPECT_EQ(ring->property("color").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(button->property("text").toString(), buttonLabel);
    // The disabled button swallows this click, so the count stays at 1.
    clickButton();
    EXPECT_EQ(client.authenticateCalls, 1);

    // The interactive part is over: the button is back while the backend still decides.
    client.succeed(hanako);
    waitUntil([&] { return !service.isSigningIn(); });
    // Exactly one exchange request reached the backend, and it is still held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.received.size() == 1; }, waitMs));
    expectIdleButton();
    // No user exists until the backend answers, even though the button is idle again.
    EXPECT_FALSE(service.currentUser());
    EXPECT_FALSE(errorLine->isVisible());

    backend.release();
    waitUntil([&] { return service.currentUser().has_value(); });
    EXPECT_FALSE(errorLine->isVisible());
    expectIdleButton();
}

TEST_F(SignInScreenTest, FailedSignInShowsItsMessageAndEnablesTheButton)
{
    struct Case
    {
        GoogleSignInException failure;
        QString message;
    };
    const Case cases[] = {
        {GoogleSignInException(GoogleSignInErrorKind::canceled),
         QStringLiteral("Google sign-in was canceled.")},
        {GoogleSignInException(GoogleSignInErrorKind::networkError,
                               QStringLiteral("Google could not be reached")),
         QStringLiteral("Google sign-in failed: Google could not be reached")},
    };
    // Both cases run in one fixture, so the second case also checks that starting a new attempt
    // hides the previous message.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        clickButton();
        waitUntil([&] { return service.isSigningIn(); });
        // A new attempt takes the last message away.
        EXPECT_FALSE(errorLine->isVisible());

        // The failure message is passed through to the error line, prefixed by the service for
        // network errors.
        client.fail(c.failure);
        waitUntil([&] { return !service.isSigningIn(); });
        expectIdleButton();
        EXPECT_TRUE(errorLine->isVisible());
        EXPECT_EQ(errorLine->property("text").toString(), c.message);
        EXPECT_EQ(errorLine->property("color").value<QColor>(), QColor(QStringLiteral("#B42318")));
        EXPECT_TRUE(visibleTextValues().contains(c.message));
    }
    // One authenticate per case, none left over from errors.
    EXPECT_EQ(client.authenticateCalls, 2);
}

TEST_F(SignInScreenTest, RefusedExchangeShowsItsMessageUnderTheNote)
{
    // The backend refuses the exchange, so the service reports the status in its message.
    backend.status = 401;
    clickButton();
    waitUntil([&] { return service.isSigningIn(); });
    client.succeed(hanako);
    waitUntil([&] { return service.errorMessage().has_value(); });

    expectIdleButton();
    EXPECT_FALSE(service.currentUser());
    EXPECT_TRUE(errorLine->isVisible());
    EXPECT_EQ(errorLine->property("text").toString(), QStringLiteral("Backend sign-in failed: 401"));
    // The error line sits 16 below the note, and the card keeps its 28 padding below the line.
    EXPECT_EQ(gapBetween("signInNote", "signInError"), 16);
    EXPECT_EQ(boxOf(find("signInCard")).bottom() - boxOf(errorLine).bottom(), 28);
}

TEST_F(SignInScreenTest, NoMessageMeansNoErrorLineAndNoGap)
{
    EXPECT_FALSE(errorLine->isVisible());
    // The card ends 28 below the note: the hidden line takes no room and adds no gap.
    EXPECT_EQ(boxOf(find("signInCard")).bottom() - boxOf(find("signInNote")).bottom(), 28);
    // All 16 texts in screenTexts are visible, and the hidden error line adds none.
    EXPECT_EQ(visibleTextValues().size(), screenTexts.size());
}

TEST_F(SignInScreenTest, ShowsEveryTextAsWrittenWithoutClippingOrOverlap)
{
    const QSize windows[] = {{1280, 800}, {700, 900}, {360, 640}};
    for (const QSize size : windows) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        showAt(size.width(), size.height());
        QStringList shown = visibleTextValues();
        QStringList expected = screenTexts;
        // Sorting compares the two lists as multisets, because the order of the item tree differs
        // between layouts.
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown, expected);

        const QList<QQuickItem *> texts = visibleTexts();
        for (const QQuickItem *text : texts) {
            const QString value = text->property("text").toString();
            const QRectF box = boxOf(text);
            EXPECT_FALSE(text->property("truncated").toBool()) << value.toStdString();
            // Horizontally inside the window, away from its edges.
            EXPECT_GE(box.left(), 24) << value.toStdString();
            EXPECT_LE(box.right(), size.width() - 24) << value.toStdString();
            // Wrapped texts need all their lines.
            EXPECT_LE(text->property("contentHeight").toDouble(), text->height() + 0.5)
                << value.toStdString();
        }
        // Every pair is checked; an area below 1 lets boxes touch without counting as an overlap.
        for (qsizetype i = 0; i < texts.size(); ++i) {
            for (qsizetype j = i + 1; j < texts.size(); ++j) {
                const QRectF overlap = boxOf(texts[i]).intersected(boxOf(texts[j]));
                EXPECT_LT(overlap.width() * overlap.height(), 1.0)
                    << texts[i]->property("text").toString().toStdString() << " / "
                    << texts[j]->property("text").toString().toStdString();
            }
        }
    }
}

// Scene-level counterpart of the unit layout cases, with the window width and the measured boxes.
struct LayoutCase
{
    const char *name;
    int windowWidth;
    bool stacked;
    double heroWidth;
    double cardWidth;
};

void PrintTo(const LayoutCase &layoutCase, std::ostream *os)
{
    *os << layoutCase.name;
}

// Inherits the full SetUp, so each parameter gets a freshly loaded screen.
class SignInLayoutSceneTest : public SignInScreenTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(SignInLayoutSceneTest, PlacesPanelAndCard)
{
    const LayoutCase &c = GetParam();
    // The height of 2000 leaves the width as the only thing that changes.
    showAt(c.windowWidth, 2000);
    const QRectF hero = boxOf(find("heroPanel"));
    const QRectF card = boxOf(find("signInCard"));
    const QRectF content = boxOf(find("signInContent"));
    // The content takes the window minus 24 on each side, capped at 960: 700 gives 652, and 1200
    // gives the cap, 960.
    const double contentWidth = std::min(c.windowWidth - 48.0, 960.0);

    EXPECT_EQ(content.width(), contentWidth);
    EXPECT_EQ(content.center().x(), c.windowWidth / 2.0);
    // 0.55 x 760 is one unit in the last place above 418 in binary floating point.
    EXPECT_DOUBLE_EQ(hero.width(), c.heroWidth);
    EXPECT_DOUBLE_EQ(card.width(), c.cardWidth);
    if (c.stacked) {
        EXPECT_EQ(hero.left(), content.left());
        EXPECT_EQ(card.left(), content.left());
        // Stacked blocks are 24 apart, while side-by-side blocks are spaced 28 apart.
        EXPECT_EQ(card.top() - hero.bottom(), 24);
    } else {
        EXPECT_EQ(card.left() - hero.right(), 28);
        // The row is centred in the window, panel and card centred on each other.
        EXPECT_EQ(hero.left(), c.windowWidth - card.right());
        EXPECT_EQ(hero.center().y(), card.center().y());
    }
}

// 807 and 808 bracket the switch at a content width of 760, and both 1200 cases hit the 960 cap,
// which gives 528 and 384.
INSTANTIATE_TEST_SUITE_P(Widths, SignInLayoutSceneTest,
                         ::testing::Values(LayoutCase{"content759", 759 + 48, true, 759, 759},
                                           LayoutCase{"content760", 760 + 48, false, 418, 304},
                                           LayoutCase{"window1200", 1200, false, 528, 384},
                                           LayoutCase{"content1200", 1200 + 48, false, 528, 384},
                                           LayoutCase{"narrowWindow", 700, true, 652, 652}),
                         [](const ::testing::TestParamInfo<LayoutCase> &widthCase) {
                             return std::string(widthCase.param.name);
                         });

TEST_F(SignInScreenTest, BlocksKeepTheirGaps)
{
    // The gaps are checked in the side-by-side layout and in the stacked one.
    for (const int width : {1280, 700}) {
        SCOPED_TRACE(width);
        showAt(width, 900);
        EXPECT_EQ(gapBetween("heroBadge", "heroTitle"), 18);
        EXPECT_EQ(gapBetween("heroTitle", "heroDescription"), 16);
        EXPECT_EQ(gapBetween("heroDescription", "heroTags"), 26);
        EXPECT_EQ(gapBetween("heroTags", "heroFeatures"), 28);
        EXPECT_EQ(gapBetween("signInHeading", "signInIntro"), 10);
        EXPECT_EQ(gapBetween("signInIntro", "googleSignInButton"), 24);
        EXPECT_EQ(gapBetween("googleSignInButton", "signInNote"), 18);
        const QRectF card = boxOf(find("signInCard"));
        EXPECT_EQ(boxOf(find("signInHeading")).top() - card.top(), 28);
        EXPECT_EQ(boxOf(find("signInHeading")).left() - card.left(), 28);
        EXPECT_EQ(boxOf(find("heroBadge")).left(), boxOf(find("heroPanel")).left());
    }
}

TEST_F(SignInScreenTest, ShortContentSitsInTheMiddleAndTallContentScrolls)
{
    showAt(1280, 800);
    const QQuickItem *content = find("signInContent");
    auto *scroller = find("signInScroller");
    // Short content is centred: half of the 800-pixel window.
    EXPECT_EQ(boxOf(content).center().y(), 400);
    EXPECT_FALSE(scroller->property("contentHeight").toDouble() > scroller->height());

    // Stacked in a low window: the content starts 24 from the top and scrolls to 24 above the bottom.
    showAt(700, 500);
    EXPECT_EQ(boxOf(content).top(), 24);
    const double contentHeight = scroller->property("contentHeight").toDouble();
    // The scrolled height is the content plus a 24 margin above and below.
    EXPECT_EQ(contentHeight, content->height() + 48);
    ASSERT_GT(contentHeight, 500);
    // Scrolling to the end should leave the card's bottom 24 above the window's, at 476.
    scroller->setProperty("contentY", contentHeight - 500);
    settle();
    EXPECT_EQ(boxOf(find("signInCard")).bottom(), 500 - 24);
}

// Pictures of the screen for a person to look at; written only when NOONSTRIDE_SCREENSHOT_DIR names a folder.
TEST_F(SignInScreenTest, Screenshots)
{
    // Skipped unless the variable names a folder; the pictures are not compared with anything.
    const QString folder = qEnvironmentVariable("NOONSTRIDE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "NOONSTRIDE_SCREENSHOT_DIR is not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto shoot = [&](int width, int height, const QString &name) {
        showAt(width, height);
        const QImage image = window.grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QDir(folder).filePath(name))) << name.toStdString();
    };
    shoot(1280, 800, QStringLiteral("signin-wide.png"));
    shoot(700, 900, QStringLiteral("signin-narrow.png"));

    // The busy and error pictures reuse the scripted client: wait for the sign-in to start, then
    // end it with a cancellation.
    clickButton();
    waitUntil([&] { return service.isSigningIn(); });
    // Let the button's colour change finish before the picture.
    QTest::qWait(400);
    shoot(1280, 800, QStringLiteral("signin-busy.png"));
    client.fail(GoogleSignInException(GoogleSignInErrorKind::canceled));
    waitUntil([&] { return service.errorMessage().has_value(); });
    shoot(1280, 800, QStringLiteral("signin-error.png"));
    shoot(700, 900, QStringLiteral("signin-error-narrow.png"));
}

} // namespace
} // namespace noonstride::testing

#include "sign_in_screen_test.moc"
