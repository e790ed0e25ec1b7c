#pragma once

// The real home screen on its Register tab, for the tab's and the record sheet's scene tests. Searches
// reach the harness's scripted search service; answerSearches() answers them with a real provider (the
// mock provider, or the Yahoo client against a loopback server), so the whole path from the search field
// to the stored record runs as in the program.

#include "services/search/place_search_service.h"
#include "shell_scene.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <memory>

namespace noonstride::test {

class RegisterScene : public ShellScene
{
public:
    // Signed in, on the Register tab, over the given stored state.
    void startOnRegisterTab(const std::optional<BaseLocation> &base, int width = 1300, int height = 2400,
                            const QList<Place> &places = {}, const QList<LunchChallengeRecord> &records = {},
                            const QString &configLines = {})
    {
        if (base)
            data.storeBase(*base);
        data.storePlaces(places);
        data.storeRecords(records);
        start({.configLines = configLines,
               .rememberedAccount = GoogleAccount{.id = QStringLiteral("g-1"),
                                                  .email = QStringLiteral("hanako@example.com"),
                                                  .displayName = QStringLiteral("山田 花子"),
                                                  .idToken = QStringLiteral("t")},
               .width = width,
               .height = height});
        ASSERT_TRUE(waitForScreen(QStringLiteral("home")));
        clickNamed(width >= 1080 ? QStringLiteral("rail_Register") : QStringLiteral("bar_Register"));
        data.store.log.clear();
    }

    QQuickItem *tab() const { return find(QStringLiteral("registerTab")); }
    QObject *tabState() const { return tab()->findChild<QObject *>(QStringLiteral("registerTabState")); }
    QObject *recordSheet() const { return tab()->findChild<QObject *>(QStringLiteral("recordSheet")); }
    QObject *debugSheet() const { return tab()->findChild<QObject *>(QStringLiteral("yahooDebugSheet")); }

    // Answers every search asked and not yet answered with what `provider` finds for it.
    void answerSearches(PlaceSearchService &provider)
    {
        while (m_answered < data.search.calls.size()) {
            const SearchCall call = data.search.calls[m_answered];
            const QList<Place> found =
                run(provider.search(call.baseLocation, call.limitToWalkRadius, call.query, call.purpose));
            data.search.finish(int(m_answered++), found);
        }
        settle();
    }
    // Answers the next search with exactly these places.
    void answerSearch(const QList<Place> &places)
    {
        ASSERT_LT(m_answered, data.search.calls.size()) << "no search is waiting";
        data.search.finish(int(m_answered++), places);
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

    // Searches through the field and the button.
    void searchFor(const QString &query)
    {
        type(QStringLiteral("searchField"), query);
        clickNamed(QStringLiteral("searchButton"));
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

    // Visible items named `prefix` followed by a number, in that number's order.
    QList<QQuickItem *> numbered(const QString &prefix) const
    {
        QList<QQuickItem *> found;
        for (int i = 0;; ++i) {
            QQuickItem *item = find(prefix + QString::number(i));
            if (!item || !item->isVisible())
                return found;
            found.append(item);
        }
    }
    QStringList tileTitles() const
    {
        QStringList titles;
        for (QQuickItem *tile : numbered(QStringLiteral("candidateTile_")))
            titles.append(tile->property("title").toString());
        return titles;
    }
    // The rows of tiles that are drawn as selected.
    QList<int> selectedTiles() const
    {
        QList<int> rows;
        const QList<QQuickItem *> tiles = numbered(QStringLiteral("candidateTile_"));
        for (int i = 0; i < tiles.size(); ++i) {
            if (tiles[i]->property("isSelected").toBool())
                rows.append(i);
        }
        return rows;
    }
    QString messageShown() const
    {
        QQuickItem *bar = find(QStringLiteral("transientMessage"));
        QQuickItem *text = find(QStringLiteral("transientMessageText"));
        return bar && text && bar->property("shown").toBool() ? text->property("text").toString() : QString();
    }

    // A click like the base scene's, after scrolling the item into the window when it lies outside (the
    // tab and the sheet scroll).
    void click(QQuickItem *item)
    {
        ASSERT_NE(item, nullptr);
        const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (!QRectF(0, 0, view.width(), view.height()).contains(shown.center()))
            scrollTo(item, (view.height() - item->height()) / 2);
        ShellScene::click(item);
    }
    void clickNamed(const QString &name)
    {
        QQuickItem *item = find(name);
        ASSERT_NE(item, nullptr) << "no item " << name.toStdString();
        click(item);
    }

    // Scrolls the flickable holding `item` so that the item's top sits `margin` below the view's top.
    void scrollTo(QQuickItem *item, double margin = 20)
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

private:
    qsizetype m_answered = 0;
};

// Every scene test ends without a warning printed while it ran.
class RegisterSceneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void TearDown() override
    {
        scene.reset();
        EXPECT_TRUE(recorder.warnings().isEmpty()) << recorder.warnings().join('\n').toStdString();
    }

    RegisterScene &open(const std::optional<BaseLocation> &base, int width = 1300, int height = 2400)
    {
        scene = std::make_unique<RegisterScene>();
        scene->startOnRegisterTab(base, width, height);
        return *scene;
    }

    WarningRecorder recorder;
    std::unique_ptr<RegisterScene> scene;
};

} // namespace noonstride::test
