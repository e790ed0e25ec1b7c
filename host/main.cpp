// The desktop host: creates the application and hands control to the App library.
#include <QGuiApplication>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Noonstride"));
    QGuiApplication::setApplicationName(QStringLiteral("Noonstride"));
    // The window arrives with the app shell; until then the host starts and exits cleanly.
    return 0;
}
