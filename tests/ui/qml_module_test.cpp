/*
 * Builds each non-singleton QML file of the Noonstride module under the fixture's engine, after
 * starting the application services with a remembered account and waiting for the home screen.
 * Each file is placed in a window or, for a popup, over one. It receives only those services whose
 * property names it declares, is shown until a frame is drawn, and is then destroyed. The warning
 * recorder is cleared before each file, so any warning is charged to the file that printed it.
 * Files that need required properties the test cannot give are reported as skipped, except the
 * shell's own screens, which must build.
 */
#include "shell_scene.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <iostream>
#include <memory>

namespace noonstride::test {
namespace {

const QString moduleFolder = QStringLiteral(":/qt/qml/Noonstride");

// Every QML file of the module, built on its own in a window of its own, with the services of a
// signed-in, loaded application handed to the properties of those names. A file that fails to compile,
// to create or prints any warning while it is created, shown and destroyed fails the test.
class QmlModuleTest : public ::testing::Test
{
protected:
    // Unlike the gallery test, the software renderer is used on every platform.
    static void SetUpTestSuite() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void SetUp() override
    {
        services.start({.rememberedAccount = GoogleAccount{.id = QStringLiteral("g-1"),
                                                           .email = QStringLiteral("hanako@example.com"),
                                                           .displayName = QStringLiteral("Hanako Yamada"),
                                                           .idToken = QStringLiteral("id-token-1")}});
        // The app must reach its home screen, so the services handed over are those of a
        // signed-in, loaded session.
        ASSERT_TRUE(services.waitForScreen(QStringLiteral("home"))) << services.screen().toStdString();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        standIns = {{QStringLiteral("controller"), QVariant::fromValue(&services.data.controller)},
                    {QStringLiteral("authService"), QVariant::fromValue(&services.auth)}};
    }

    static QStringList moduleFiles()
    {
        // Lists the module's QML files in the resource folder, sorted by name.
        return QDir(moduleFolder).entryList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name);
    }

    static bool isSingleton(const QString &file)
    {
        QFile source(QDir(moduleFolder).filePath(file));
        return source.open(QIODevice::ReadOnly) && source.readAll().contains("pragma Singleton");
    }

    static QString describe(const QList<QQmlError> &errors)
    {
        QStringList lines;
        for (const QQmlError &error : errors)
            lines.append(error.toString());
        return lines.join(QLatin1Char('\n'));
    }

    static bool onlyMissingRequiredProperties(const QList<QQmlError> &errors)
    {
        // std::all_of is true on an empty list, but this is reached only after the component
        // reports an error.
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
        // The failure is already recorded, so true is returned and the file is not listed as
        // skipped.
        if (!component.isReady())
            return true;

        QQuickWindow window;
        window.resize(1000, 800);
        // beginCreate leaves the object incomplete so the initial properties can be set before
        // completeCreate. The unique_ptr deletes the object when the function returns.
        std::unique_ptr<QObject> object(component.beginCreate(engine.rootContext()));
        EXPECT_NE(object, nullptr) << describe(component.errors()).toStdString();
        if (!object)
            return true;
        auto *item = qobject_cast<QQuickItem *>(object.get());
        auto *ownWindow = qobject_cast<QQuickWindow *>(object.get());
        if (item) {
            item->setParentItem(window.contentItem());
            item->setSize(window.size());
        } else if (!ownWindow && object->metaObject()->indexOfProperty("parent") >= 0) {
            // A popup: shown over the window.
            object->setProperty("parent", QVariant::fromValue(window.contentItem()));
        }
        QVariantMap properties;
        // Only services the file declares are offered, so each file receives just the properties
        // it has.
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
        // A popup stays hidden until open() is called.
        if (!item && !ownWindow && object->metaObject()->indexOfMethod("open()") >= 0)
            QMetaObject::invokeMethod(object.get(), "open");
        // Shown until the first frame is drawn: polish and rendering warnings come out too.
        QSignalSpy frames(shownIn, &QQuickWindow::frameSwapped);
        shownIn->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shownIn));
        EXPECT_TRUE(frames.count() > 0 || frames.wait(sceneWaitMs));
        // Destroying the object here means its teardown warnings fall inside this file's check.
        object.reset();
        return true;
    }

    WarningRecorder recorder;
    ShellScene services;
    QQmlEngine engine;
    QVariantMap standIns;
};

TEST_F(QmlModuleTest, EveryFileBuildsWithoutWarnings)
{
    const QStringList files = moduleFiles();
    ASSERT_TRUE(files.contains(QStringLiteral("AppRoot.qml"))) << files.join(QLatin1Char(' ')).toStdString();
    // Warnings from SetUp must be absent before the loop, since the recorder is cleared per file.
    ASSERT_TRUE(recorder.warnings().isEmpty()) << recorder.warnings().join(QLatin1Char('\n')).toStdString();

    QStringList skipped;
    for (const QString &file : files) {
        if (isSingleton(file))
            continue;
        SCOPED_TRACE(file.toStdString());
        recorder.clear();
        // A false return means only required properties were missing; the file is noted as skipped
        // rather than failed.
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

} // namespace
} // namespace noonstride::test
