// The desktop host: creates the application and its window, supplies the native side of the platform
// plug-ins (keychain and preferences store) and starts the App library in the window.
#include "app/app_main.h"
#include "services/signin/keychain_secret_store.h"
#include "services/store/file_preferences_store.h"

#include <QGuiApplication>
#include <QQuickView>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

namespace {

constexpr QSize defaultWindowSize(1200, 820);
constexpr QSize minimumWindowSize(360, 560);

QSettings windowSettings()
{
    return QSettings(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/window.ini",
                     QSettings::IniFormat);
}

// Puts the window where it was at the end of the previous run, if that place is still on a screen.
void restoreGeometry(QQuickView &view)
{
    const QRect saved = windowSettings().value("geometry").toRect();
    if (saved.isValid()) {
        for (const QScreen *screen : QGuiApplication::screens()) {
            if (screen->availableGeometry().intersects(saved)) {
                view.setGeometry(saved);
                return;
            }
        }
    }
    view.resize(defaultWindowSize);
}

void saveGeometry(const QQuickView &view)
{
    QSettings settings = windowSettings();
    settings.setValue("geometry", view.geometry());
    settings.sync();
}

// NOONSTRIDE_EXIT_AFTER_FIRST_FRAME=1 measures or checks a start: once the window has shown its first
// frame, print one line naming the window's title and end the program as closing the window does.
// Without the variable nothing is connected.
void exitAfterFirstFrameIfAsked(QQuickView &view)
{
    if (qEnvironmentVariable("NOONSTRIDE_EXIT_AFTER_FIRST_FRAME") != QLatin1String("1"))
        return;
    // frameSwapped comes from the render thread when there is one; the queued connection brings it to
    // the user-interface thread, where the window may be read and the loop ended.
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&view] {
            QTextStream(stdout) << "noonstride: first frame shown; window title \"" << view.title() << '"'
                                << Qt::endl;
            QGuiApplication::quit();
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Noonstride"));
    QGuiApplication::setApplicationName(QStringLiteral("Noonstride"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Noonstride"));
    QGuiApplication::setDesktopFileName(QStringLiteral(NOONSTRIDE_APP_ID));
    QGuiApplication::setQuitOnLastWindowClosed(true);

    QQuickView view;
    view.setTitle(QStringLiteral("Noonstride"));
    view.setMinimumSize(minimumWindowSize);
    restoreGeometry(view);

    noonstride::NativePlugins plugins{
        .keychain = [] { return std::make_unique<noonstride::KeychainSecretStore>(); },
        .preferences =
            [] {
                return std::make_unique<noonstride::FilePreferencesStore>(
                    QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/preferences");
            },
    };
    auto noonstride = noonstride::startNoonstride(view, std::move(plugins));
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &view, [&view] { saveGeometry(view); });

    exitAfterFirstFrameIfAsked(view);
    view.show();
    const int status = app.exec();
    noonstride.reset();
    return status;
}
