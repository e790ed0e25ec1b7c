// The Records tab over the real home screen and controller (in-memory store).
#include "shell_scene.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <algorithm>

namespace noonstride::test {
namespace {

class RecordsTabTest : public ::testing::Test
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

    // The home screen on the Records tab, over the given stored state.
    ShellScene &open(const std::optional<BaseLocation> &base, const QList<Place> &places,
                     const QList<LunchChallengeRecord> &records)
    {
        scene = std::make_unique<ShellScene>();
        if (base)
            scene->data.storeBase(*base);
        scene->data.storePlaces(places);
        scene->data.storeRecords(records);
        scene->start({.rememberedAccount = GoogleAccount{.id = QStringLiteral("g-1"),
                                                         .email = QStringLiteral("hanako@example.com"),
                                                         .displayName = QStringLiteral("Hanako"),
                                                         .idToken = QStringLiteral("t")},
                      .width = 1300,
                      .height = 900});
        EXPECT_TRUE(scene->waitForScreen(QStringLiteral("home")));
        scene->clickNamed(QStringLiteral("rail_Records"));
        return *scene;
    }

    QQuickItem *tab() const { return scene->find(QStringLiteral("recordsTab")); }

    // The history rows on screen, top to bottom.
    QStringList shownRecordIds() const
    {
        QList<QQuickItem *> tiles;
        collectTiles(tab(), tiles);
        std::sort(tiles.begin(), tiles.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        QStringList ids;
        for (QQuickItem *tile : tiles)
            ids.append(tile->property("recordId").toString());
        return ids;
    }
    static void collectTiles(QQuickItem *item, QList<QQuickItem *> &tiles)
    {
        for (QQuickItem *child : item->childItems()) {
            if (!child->isVisible())
                continue;
            if (child->objectName().startsWith(QLatin1String("recordTile_")))
                tiles.append(child);
            collectTiles(child, tiles);
        }
    }
    QString text(const QString &name) const { return scene->find(name)->property("text").toString(); }
    QString messageShown() const
    {
        QQuickItem *bar = scene->find(QStringLiteral("transientMessage"));
        return bar && bar->isVisible() ? text(QStringLiteral("transientMessageText")) : QString();
    }

    WarningRecorder recorder;
    std::unique_ptr<ShellScene> scene;
};

// Three visits: the newest is the shortest and the easiest.
QList<LunchChallengeRecord> threeVisits(qint64 scoreVersion)
{
    const Place near = place(QStringLiteral("p-near"), QStringLiteral("近い店"), 35.6900, 139.6920);
    const Place far = place(QStringLiteral("p-far"), QStringLiteral("遠い店"), 35.6950, 139.7000);
    const Place mid = place(QStringLiteral("p-mid"), QStringLiteral("中間の店"), 35.6920, 139.6950);
    return {
        storedRecord(QStringLiteral("r-near"), QStringLiteral("base-1"), near,
                     {.visitedAt = localTime(3, 12),
                      .routeDistanceMeters = 120,
                      .difficultyScore = 250,
                      .scoreVersion = scoreVersion}),
        storedRecord(QStringLiteral("r-far"), QStringLiteral("base-1"), far,
                     {.visitedAt = localTime(1, 12),
                      .routeDistanceMeters = 900,
                      .difficultyScore = 700,
                      .scoreVersion = scoreVersion}),
        storedRecord(QStringLiteral("r-mid"), QStringLiteral("base-1"), mid,
                     {.visitedAt = localTime(2, 12),
                      .routeDistanceMeters = 400,
                      .difficultyScore = 980,
                      .scoreVersion = scoreVersion}),
    };
}

TEST_F(RecordsTabTest, SortChipsReorderTheHistory)
{
    open(officeBase(), {}, threeVisits(2));
    EXPECT_EQ(text(QStringLiteral("scoreLine")), QStringLiteral("現行スコアバージョン: v2 / 未更新: 0件"));
    EXPECT_EQ(shownRecordIds(), (QStringList{"r-near", "r-mid", "r-far"}));

    const struct
    {
        const char *chip;
        QStringList order;
    } cases[] = {{"chip_1", {"r-far", "r-mid", "r-near"}},
                 {"chip_2", {"r-mid", "r-far", "r-near"}},
                 {"chip_2", {"r-mid", "r-far", "r-near"}}, // the selected chip stays selected
                 {"chip_0", {"r-near", "r-mid", "r-far"}}};
    for (const auto &c : cases) {
        scene->clickNamed(QString::fromLatin1(c.chip));
        EXPECT_EQ(shownRecordIds(), c.order) << c.chip;
        EXPECT_TRUE(scene->find(QString::fromLatin1(c.chip))->property("selected").toBool()) << c.chip;
    }
    // The order lives in the controller, so it survives switching tabs.
    scene->clickNamed(QStringLiteral("chip_1"));
    scene->clickNamed(QStringLiteral("rail_Base"));
    scene->clickNamed(QStringLiteral("rail_Records"));
    EXPECT_EQ(shownRecordIds(), (QStringList{"r-far", "r-mid", "r-near"}));
}

TEST_F(RecordsTabTest, RecalculateReportsHowManyScoresChanged)
{
    open(officeBase(), {}, threeVisits(1));
    EXPECT_EQ(text(QStringLiteral("scoreLine")), QStringLiteral("現行スコアバージョン: v2 / 未更新: 3件"));
    scene->clickNamed(QStringLiteral("recalculateButton"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messageShown().isEmpty(); }, sceneWaitMs));
    EXPECT_EQ(messageShown(), QStringLiteral("3 件のスコアを再計算しました。"));
    EXPECT_EQ(text(QStringLiteral("scoreLine")), QStringLiteral("現行スコアバージョン: v2 / 未更新: 0件"));

    scene->clickNamed(QStringLiteral("recalculateButton"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return messageShown() == QStringLiteral("再計算の差分はありませんでした。"); }, sceneWaitMs));
}

TEST_F(RecordsTabTest, AFailedRecalculationShowsItsReason)
{
    open(officeBase(), {}, threeVisits(1));
    scene->data.store.failNextWrite(QStringLiteral("records"));
    scene->clickNamed(QStringLiteral("recalculateButton"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messageShown().isEmpty(); }, sceneWaitMs));
    EXPECT_NE(messageShown(), QStringLiteral("3 件のスコアを再計算しました。"));
    EXPECT_EQ(text(QStringLiteral("scoreLine")), QStringLiteral("現行スコアバージョン: v2 / 未更新: 3件"));
}

TEST_F(RecordsTabTest, WithoutRecordsTheButtonIsOffAndTheHistorySaysSo)
{
    open(std::nullopt, {}, {});
    EXPECT_FALSE(scene->find(QStringLiteral("recalculateButton"))->isEnabled());
    EXPECT_TRUE(scene->find(QStringLiteral("noRecordsText"))->isVisible());
    EXPECT_EQ(text(QStringLiteral("noRecordsText")), QStringLiteral("まだ記録がありません。"));
    EXPECT_TRUE(shownRecordIds().isEmpty());
}

} // namespace
} // namespace noonstride::test
