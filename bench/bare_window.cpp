// A bare Qt Quick window, the floor of the program's start: the same platform, window and QML engine with
// one rectangle and one text in it. Behaves like the program under NOONSTRIDE_EXIT_AFTER_FIRST_FRAME=1:
// prints one line at its first frame and ends.
#include <QGuiApplication>
#include <QQuickView>
#include <QTextStream>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.setTitle(QStringLiteral("Noonstride"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1200, 820);
    view.setSource(QUrl(QStringLiteral("qrc:/bench/bare_window.qml")));
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&view] {
            QTextStream(stdout) << "noonstride: first frame shown; window title \"" << view.title() << '"'
                                << Qt::endl;
            QGuiApplication::quit();
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    view.show();
    return app.exec();
}
