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

    // Searches through the field and the button.
    void searchFor(const QString &query)
    {
        type(QStringLiteral("searchField"), query);
        clickNamed(QStringLiteral("searchButton"));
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
