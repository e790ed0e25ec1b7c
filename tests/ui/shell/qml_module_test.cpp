/*
 * Loads each QML file of the Noonstride module from the resource folder, one at a time, and fails
 * on any compile, create or warning problem. Visual items are parented to a fresh window and sized
 * to it, Window roots show themselves, and other objects with a parent property are treated as
 * popups and opened. The controller and auth service of a signed-in scene are handed only to
 * properties of matching names, before creation completes. A file whose only errors are unset
 * required properties is reported as skipped, but the shell's own screens may not be skipped. A
 * second test builds a SectionCard from inline QML, widens it and checks its pixels.
 */
#include "shell_scene.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <iostream>
#include <memory>

namespace noonstride::test {
namespace {

// Resource path of the module's QML files. The component URLs in exercise use the same folder
// under the qrc scheme.
const QString moduleFolder = QStringLiteral(":/qt/qml/Noonstride");

// Every QML file of the module, built on its own in a window of its own, with the services of a
// signed-in, loaded application handed to the properties of those names. A file that fails to compile,
// to create or prints any warning while it is created, shown and destroyed fails the test.
class QmlModuleTest : public ::testing::Test
{
protected:
    // setGraphicsApi only takes effect if it is called before the first QQuickWindow is created,
    // hence once per suite.
    static void SetUpTestSuite()
    { // The offscreen platform has no OpenGL; elsewhere (say under Xvfb) the default renderer draws.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void SetUp() override
    {
        // A remembered account signs in at start without the sign-in screen.
        services.start({.rememberedAccount = GoogleAccount{.id = QStringLiteral("g-1"),
                                                           .email = QStringLiteral("hanako@example.com"),
                                                           .displayName = QStringLiteral("Hanako Yamada"),
                                                           .idToken = QStringLiteral("id-token-1")}});
        // Waiting for the home screen lets the controller finish loading before any file is built
        // against it.
        ASSERT_TRUE(services.waitForScreen(QStringLiteral("home"))) << services.screen().toStdString();
        // Lets "import Noonstride" resolve from the resources, both for module files and for the
        // inline scene below.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        standIns = {{QStringLiteral("controller"), QVariant::fromValue(&services.data.controller)},
                    {QStringLiteral("authService"), QVariant::fromValue(&services.auth)}};
    }

    static QStringList moduleFiles()
    {
        // Only files, sorted by name, so the run order is stable.
        return QDir(moduleFolder).entryList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name);
    }

    static bool isSingleton(const QString &file)
    {
        QFile source(QDir(moduleFolder).filePath(file));
        // A plain text search. Singletons are left out of the build loop below, and a file that
        // cannot be opened counts as not a singleton.
        return source.open(QIODevice::ReadOnly) && source.readAll().contains("pragma Singleton");
    }

    static QString describe(const QList<QQmlError> &errors)
    {
        QStringList lines;
        for (const QQmlError &error : errors)
            lines.append(error.toString());
        return lines.join(QLatin1Char('\n'));
    }

    // Given an empty list this is true, but it is only called after isError, so the list is never
    // empty there.
    static bool onlyMissingRequiredProperties(const QList<QQmlError> &errors)
    {
        return std::all_of(errors.begin(), errors.end(), [](const QQmlError &error) {
            return error.description().contains(QLatin1String("Required property"));
        });
    }

    // Builds, shows and destroys one file. Gives false when it needs properties the test cannot supply.
    bool exercise(const QString &file)
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Noonstride/") + file));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !component.isLoading(); }, sceneWaitMs));
        EXPECT_TRUE(component.isReady()) << describe(component.errors()).toStdString();
        // Returns true here because the failure has already been recorded; false means only
        // "skipped".
        if (!component.isReady())
            return true;

        QQuickWindow window;
        window.resize(1000, 800);
        // beginCreate leaves the object unfinished, so its parent and initial properties can be
        // set before bindings run in completeCreate.
        std::unique_ptr<QObject> object(component.beginCreate(engine.rootContext()));
        EXPECT_NE(object, nullptr) << describe(component.errors()).toStdString();
        if (!object)
            return true;
        auto *item = qobject_cast<QQuickItem *>(object.get());
        auto *ownWindow = qobject_cast<QQuickWindow *>(object.get());
        // Parented to the content item and sized to 1000 by 800 so anchors and layouts have a real
        // size to work with.
        if (item) {
            item->setParentItem(window.contentItem());
            item->setSize(window.size());
        } else if (!ownWindow && object->metaObject()->indexOfProperty("parent") >= 0) {
            // A popup: shown over the window.
            object->setProperty("parent", QVariant::fromValue(window.contentItem()));
        }
        QVariantMap properties;
        for (auto it = standIns.cbegin(); it != standIns.cend(); ++it) {
            if (object->metaObject()->indexOfProperty(it.key().toUtf8().constData()) >= 0)
                properties.insert(it.key(), it.value());
        }
        component.setInitialProperties(object.get(), properties);
        component.completeCreate();
        if (component.isError()) {
            if (onlyMissingRequiredProperties(component.errors())) {
                std::cout << "[ skipped  ] " << file.toStdString() << ": "
                          << describe(component.errors()).toStdString() << std::endl;
                return false;
            }
            ADD_FAILURE() << describe(component.errors()).toStdString();
            return true;
        }

        QQuickWindow *shownIn = ownWindow ? ownWindow : &window;
        // Popups are opened through their open() method, when they have one, so their content is
        // built and drawn too.
        if (!item && !ownWindow && object->metaObject()->indexOfMethod("open()") >= 0)
            QMetaObject::invokeMethod(object.get(), "open");
        // Shown until the first frame is drawn: polish and rendering warnings come out too.
        QSignalSpy frames(shownIn, &QQuickWindow::frameSwapped);
        shownIn->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shownIn));
        EXPECT_TRUE(frames.count() > 0 || frames.wait(sceneWaitMs));
        // The object is destroyed here, inside the test, so warnings from its teardown fall in the
        // recorder before the caller checks it.
        object.reset();
        return true;
    }

    // Declared first, so it is constructed before the scene and engine and also records their
    // start-up warnings.
    WarningRecorder recorder;
    ShellScene services;
    QQmlEngine engine;
    QVariantMap standIns;
};

TEST_F(QmlModuleTest, EveryFileBuildsWithoutWarnings)
{
    const QStringList files = moduleFiles();
    ASSERT_TRUE(files.contains(QStringLiteral("AppRoot.qml"))) << files.join(QLatin1Char(' ')).toStdString();
    // Start-up in SetUp must be quiet too, or the per-file checks below would blame the wrong
    // file.
    ASSERT_TRUE(recorder.warnings().isEmpty()) << recorder.warnings().join(QLatin1Char('\n')).toStdString();

    QStringList skipped;
    for (const QString &file : files) {
        if (isSingleton(file))
            continue;
        SCOPED_TRACE(file.toStdString());
        // Cleared per file so each warning is reported against the file that caused it.
        recorder.clear();
        if (!exercise(file))
            skipped.append(file);
        EXPECT_TRUE(recorder.warnings().isEmpty())
            << recorder.warnings().join(QLatin1Char('\n')).toStdString();
    }
    // The shell's own screens need nothing but the services.
    for (const char *file : {"AppRoot.qml", "NoonstrideHome.qml", "HomeHeader.qml", "LoadingPage.qml",
                             "LoadFailedPage.qml", "NoonstrideSignInScreen.qml", "NavigationRail.qml",
                             "NavigationBar.qml", "NavigationDestination.qml", "ConfirmDialog.qml",
                             "BaseLocationTab.qml", "RegisterTab.qml", "MapTab.qml", "RecordsTab.qml"}) {
        EXPECT_TRUE(files.contains(QLatin1String(file))) << file;
        EXPECT_FALSE(skipped.contains(QLatin1String(file))) << file;
    }
}

// The card's ground covers the card to its edges, also after the card has grown (the shadow once
// squeezed it into a narrower band).
TEST_F(QmlModuleTest, SectionCardGroundFillsTheCard)
{
    QQmlComponent component(&engine);
    // The URL places the inline source inside the module's folder.
    component.setData(R"(
import QtQuick
import Noonstride
Rectangle {
    color: "#F3EEE2"
    width: 1000
    height: 200
    SectionCard {
        objectName: "card"
        x: 20
        y: 20
        width: 500
        title: "Base Location"
        subtitle: "subtitle"
    }
}
)",
                      QUrl(QStringLiteral("qrc:/qt/qml/Noonstride/CardScene.qml")));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << describe(component.errors()).toStdString();
    auto *root = qobject_cast<QQuickItem *>(object.get());
    auto *card = root->findChild<QQuickItem *>(QStringLiteral("card"));
    ASSERT_NE(card, nullptr);

    QQuickWindow window;
    window.resize(1000, 200);
    root->setParentItem(window.contentItem());
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(frames.count() > 0 || frames.wait(sceneWaitMs));
    // Widened after the first frame, so the check covers the card growing, not only its first
    // layout.
    card->setWidth(960);
    frames.clear();
    // Clearing the spy and forcing an update makes the wait below see a frame drawn at the new
    // width.
    window.update();
    ASSERT_TRUE(frames.wait(sceneWaitMs));

    const QImage image = window.grabWindow();
    const double ratio = window.devicePixelRatio();
    const QColor page(QStringLiteral("#F3EEE2"));
    // Logical coordinates times the pixel ratio give device pixels; at ratio 2, x = card->x() + 4
    // = 24 samples pixel column 48.
    const int middle = int((card->y() + card->height() / 2) * ratio);
    // Samples 4 px inside each edge, 40 px in and the centre, all on the card's middle row.
    for (const double x :
         {card->x() + 4, card->x() + 40, card->x() + card->width() / 2, card->x() + card->width() - 4}) {
        EXPECT_NE(image.pixelColor(int(x * ratio), middle).name(), page.name()) << "x " << x;
    }
    // Outside the card (and its shadow, which falls below it) the page shows.
    EXPECT_EQ(image.pixelColor(int(4 * ratio), middle).name(), page.name());
    EXPECT_TRUE(recorder.warnings().isEmpty()) << recorder.warnings().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace noonstride::test
