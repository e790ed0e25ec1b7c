#pragma once

// A Qt Quick scene on the offscreen platform as the tests drive it: a QQuickView with helpers to wait
// for frames, find items by object name or text, and click them like a user; and a recorder of the
// warnings printed meanwhile, so that tests can require a clean run.

#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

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

class QuickScene
{
public:
    QQuickView view;

    QuickScene() { view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml")); }
    QuickScene(const QuickScene &) = delete;
    QuickScene &operator=(const QuickScene &) = delete;
    virtual ~QuickScene() = default;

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
    // A real click in the middle of the item, after scrolling the item into the window when it lies
    // outside (tabs and sheets scroll).
    void click(const QQuickItem *item)
    {
        ASSERT_NE(item, nullptr);
        const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (!QRectF(0, 0, view.width(), view.height()).contains(shown.center()))
            scrollTo(item, (view.height() - item->height()) / 2);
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

    // Scrolls the flickable holding `item` so that the item's top sits `margin` below the view's top.
    void scrollTo(const QQuickItem *item, double margin = 20)
    {
        for (QQuickItem *parent = item->parentItem(); parent; parent = parent->parentItem()) {
            if (!parent->inherits("QQuickFlickable"))
                continue;
            auto *content = parent->property("contentItem").value<QQuickItem *>();
            const double top = item->mapToItem(content, QPointF(0, 0)).y() - margin;
            const double maxY =
                std::max(0.0, parent->property("contentHeight").toDouble() - parent->height());
            parent->setProperty("contentY", std::clamp(top, 0.0, maxY));
            settle();
            return;
        }
    }

    // Presses and releases a key in the window (the item with the active focus receives it).
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(&view, key, modifiers);
        settle();
    }

    // The text input of a FormField (one line or several), found by the field's object name.
    QQuickItem *input(const QString &field) const
    {
        QQuickItem *box = find(field);
        if (!box)
            return nullptr;
        QQuickItem *line = find(QStringLiteral("fieldInput"), box);
        return line && line->isVisible() ? line : find(QStringLiteral("fieldInputArea"), box);
    }
    // Clicks into the field, replaces its text by typing, like a user.
    void type(const QString &field, const QString &text)
    {
        QQuickItem *editor = input(field);
        ASSERT_NE(editor, nullptr) << "no field " << field.toStdString();
        click(editor);
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Backspace);
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, &view, Qt::Key_unknown, QString(c), Qt::NoModifier);
        settle();
    }
    QString textOf(const QString &field) const
    {
        QQuickItem *editor = input(field);
        return editor ? editor->property("text").toString() : QString();
    }

    bool isOpen(QObject *popup) const { return popup && popup->property("opened").toBool(); }
    bool waitOpened(QObject *popup)
    {
        const bool done = QTest::qWaitFor([&] { return isOpen(popup); }, sceneWaitMs);
        settle();
        return done;
    }
    bool waitClosed(QObject *popup)
    {
        const bool done =
            QTest::qWaitFor([&] { return popup && !popup->property("visible").toBool(); }, sceneWaitMs);
        settle();
        return done;
    }

    QImage grab() { return view.grabWindow(); }
};

} // namespace noonstride::test
