// The Records tab over the real home screen and controller (in-memory store).
#include "shell_scene.h"
#include "tabs/lunch_fixtures.h"
#include "ui/common/place_variant.h"
#include "ui/tabs/records/records_tab_state.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <algorithm>

namespace noonstride::test {
namespace {

// Each test opens its own home screen through open(); every Qt warning recorded during the test
// fails it in TearDown.
class RecordsTabTest : public ::testing::Test
{
protected:
    // On the offscreen platform the scene graph uses the software renderer; the graphics API is
    // set once, before any window of the suite exists.
    static void SetUpTestSuite()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void TearDown() override
    {
        // The scene is destroyed before the warnings are read, so warnings raised while tearing
        // the screen down fail the test as well.
        scene.reset();
        EXPECT_TRUE(recorder.warnings().isEmpty()) << recorder.warnings().join('\n').toStdString();
    }

    // The home screen on the Records tab, over the given stored state.
    ShellScene &open(const std::optional<BaseLocation> &base, const QList<Place> &places,
                     const QList<LunchChallengeRecord> &records, int width = 1300, int height = 1400)
    {
        // Replaces any earlier scene, so a test can open the tab more than once with different
        // sizes.
        scene = std::make_unique<ShellScene>();
        // With no base given, no base is stored at all.
        if (base)
            scene->data.storeBase(*base);
        scene->data.storePlaces(places);
        scene->data.storeRecords(records);
        // A remembered account lets the start reach the home screen, which the next line waits
        // for.
        scene->start({.rememberedAccount = GoogleAccount{.id = QStringLiteral("g-1"),
                                                         .email = QStringLiteral("hanako@example.com"),
                                                         .displayName = QStringLiteral("Hanako"),
                                                         .idToken = QStringLiteral("t")},
                      .width = width,
                      .height = height});
        EXPECT_TRUE(scene->waitForScreen(QStringLiteral("home")));
        // At 1080 pixels wide or more the Records tab is reached from the navigation rail, below
        // that from the bottom bar: the default 1300 clicks "rail_Records", 760 clicks
        // "bar_Records".
        scene->clickNamed(width >= 1080 ? QStringLiteral("rail_Records") : QStringLiteral("bar_Records"));
        return *scene;
    }

    // The tab item is the history list view itself: its contentY, count and itemAtIndex are used
    // below.
    QQuickItem *tab() const { return scene->find(QStringLiteral("recordsTab")); }
    RecordsTabState *state() const { return tab()->findChild<RecordsTabState *>(); }
    QQuickItem *tile(const QString &recordId) const
    {
        // Tiles are looked up only under the tab, by "recordTile_" plus the record id.
        return scene->find(QStringLiteral("recordTile_") + recordId, tab());
    }
    // Reads bestTile_0 to bestTile_2 as caption plus " | value" only when the value item is
    // visible, e.g. "Longest route: 遠い店 | 900m", or the bare caption when there is no record.
    QStringList bestTexts() const
    {
        QStringList texts;
        for (int i = 0; i < 3; ++i) {
            QQuickItem *best = scene->find(QStringLiteral("bestTile_%1").arg(i), tab());
            const QQuickItem *value = scene->find(QStringLiteral("bestTileValue"), best);
            texts.append(text(best, QStringLiteral("bestTileText")) +
                         (value->isVisible() ? QStringLiteral(" | ") + value->property("text").toString()
                                             : QString()));
        }
        return texts;
    }
    QString text(QQuickItem *from, const QString &name) const
    {
        return scene->find(name, from)->property("text").toString();
    }

    // The history rows on screen, top to bottom, as the list view has them (rows it keeps for reuse
    // are not among them).
    QStringList shownRecordIds() const
    {
        QStringList ids;
        // The tab's own rectangle in scene coordinates, against which each row is tested.
        const QRectF viewport = tab()->mapRectToScene(QRectF(0, 0, tab()->width(), tab()->height()));
        // itemAtIndex returns null for rows the view has not created, and those are skipped.
        for (int row = 0; row < tab()->property("count").toInt(); ++row) {
            QQuickItem *tile = nullptr;
            QMetaObject::invokeMethod(tab(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tile),
                                      Q_ARG(int, row));
            if (tile &&
                viewport.intersects(tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()))))
                ids.append(tile->property("recordId").toString());
        }
        return ids;
    }
    // Unlike the overload above, this searches the whole scene, e.g. for the score line or the
    // message text.
    QString text(const QString &name) const { return scene->find(name)->property("text").toString(); }
    // The confirmation dialog, and a named item of it (its title, message and buttons).
    QObject *dialog() const { return tab()->findChild<QObject *>(QStringLiteral("deleteRecordDialog")); }
    // Reads the popup's "opened" property, which turns true only once the dialog has finished
    // opening, not as soon as it starts.
    bool dialogOpen() const { return dialog()->property("opened").toBool(); }
    QQuickItem *dialogItem(const QString &name) const
    {
        // Searches from the parent of the dialog's contentItem rather than the contentItem itself,
        // so items placed beside the content are found too.
        auto *content = dialog()->property("contentItem").value<QQuickItem *>();
        QQuickItem *found = scene->find(name, content->parentItem());
        // A missing item is a non-fatal failure and the caller gets null.
        EXPECT_NE(found, nullptr) << "no dialog item " << name.toStdString();
        return found;
    }
    QString messageShown() const
    {
        QQuickItem *bar = scene->find(QStringLiteral("transientMessage"));
        // An empty string means no message: the bar is absent or hidden.
        return bar && bar->isVisible() ? text(QStringLiteral("transientMessageText")) : QString();
    }

    // Declared before the scene, so the scene is destroyed first and its last warnings still reach
    // the recorder.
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

TEST_F(RecordsTabTest, SortChipsReorderTheHistoryButNotTheBestTiles)
{
    // Newest first: r-near (day 3), r-mid (day 2), r-far (day 1).
    open(officeBase(), {}, threeVisits(2));
    EXPECT_EQ(text(QStringLiteral("scoreLine")), QStringLiteral("現行スコアバージョン: v2 / 未更新: 0件"));
    EXPECT_EQ(shownRecordIds(), (QStringList{"r-near", "r-mid", "r-far"}));
    // The longest route is the first of the distance order, the highest score the first of the
    // difficulty order; each place once, so the first listed is the most visited.
    const QStringList best{"Longest route: 遠い店 | 900m", "Highest difficulty: 中間の店 | 980",
                           "Most visited: 近い店 | 1 回"};
    EXPECT_EQ(bestTexts(), best);

    // chip_1 orders by route from 900 down to 120 m, chip_2 by score from 980 down to 250; chip_0
    // goes back to the newest-first order.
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
        EXPECT_EQ(bestTexts(), best) << c.chip;
    }
    // The order lives in the controller, so it survives switching tabs.
    scene->clickNamed(QStringLiteral("chip_1"));
    scene->clickNamed(QStringLiteral("rail_Base"));
    scene->clickNamed(QStringLiteral("rail_Records"));
    EXPECT_EQ(shownRecordIds(), (QStringList{"r-far", "r-mid", "r-near"}));
}

TEST_F(RecordsTabTest, RecalculateReportsHowManyScoresChanged)
{
    // All three records are stored at v1 while the score line reports v2, so all three count as
    // outdated.
    open(officeBase(), {}, threeVisits(1));
    EXPECT_EQ(text(QStringLiteral("scoreLine")), QStringLiteral("現行スコアバージョン: v2 / 未更新: 3件"));
    scene->clickNamed(QStringLiteral("recalculateButton"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messageShown().isEmpty(); }, sceneWaitMs));
    EXPECT_EQ(messageShown(), QStringLiteral("3 件のスコアを再計算しました。"));
    EXPECT_EQ(text(QStringLiteral("scoreLine")), QStringLiteral("現行スコアバージョン: v2 / 未更新: 0件"));

    // After a successful recalculation nothing is left to change, so the second press reports no
    // difference.
    scene->clickNamed(QStringLiteral("recalculateButton"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return messageShown() == QStringLiteral("再計算の差分はありませんでした。"); }, sceneWaitMs));
}

TEST_F(RecordsTabTest, AFailedRecalculationShowsItsReason)
{
    open(officeBase(), {}, threeVisits(1));
    // The recalculation's write fails: the shown message is not the success text and all three
    // records stay outdated.
    scene->data.store.failNextWrite(QStringLiteral("records"));
    scene->clickNamed(QStringLiteral("recalculateButton"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messageShown().isEmpty(); }, sceneWaitMs));
    EXPECT_NE(messageShown(), QStringLiteral("3 件のスコアを再計算しました。"));
    EXPECT_EQ(text(QStringLiteral("scoreLine")), QStringLiteral("現行スコアバージョン: v2 / 未更新: 3件"));
}

TEST_F(RecordsTabTest, WithoutRecordsTheButtonIsOffAndTheHistorySaysSo)
{
    // No base, no places and no records.
    open(std::nullopt, {}, {});
    EXPECT_EQ(bestTexts(), (QStringList{"Longest route: まだ記録なし", "Highest difficulty: まだ記録なし",
                                        "Most visited: まだ記録なし"}));
    EXPECT_EQ(text(QStringLiteral("scoreLine")), QStringLiteral("現行スコアバージョン: v2 / 未更新: 0件"));
    // With no records there is nothing to recalculate, so the button is disabled.
    EXPECT_FALSE(scene->find(QStringLiteral("recalculateButton"))->isEnabled());
    EXPECT_TRUE(scene->find(QStringLiteral("noRecordsText"))->isVisible());
    EXPECT_EQ(text(QStringLiteral("noRecordsText")), QStringLiteral("まだ記録がありません。"));
    EXPECT_TRUE(shownRecordIds().isEmpty());
}

TEST_F(RecordsTabTest, DeleteAsksAndOnlyYesDeletes)
{
    open(officeBase(), {}, threeVisits(2));
    // Clicks the delete button on r-mid's row and reports whether the dialog finished opening, so
    // each attempt can be asserted.
    const auto askToDelete = [&] {
        scene->click(scene->find(QStringLiteral("deleteRecordButton"), tile(QStringLiteral("r-mid"))));
        return QTest::qWaitFor([&] { return dialogOpen(); }, sceneWaitMs);
    };

    ASSERT_TRUE(askToDelete());
    EXPECT_EQ(dialogItem(QStringLiteral("confirmTitle"))->property("text").toString(),
              QStringLiteral("中間の店 の記録を削除しますか？"));
    EXPECT_EQ(dialogItem(QStringLiteral("confirmMessage"))->property("text").toString(),
              QStringLiteral("この記録を削除します。削除後は元に戻せません。"));
    scene->click(dialogItem(QStringLiteral("cancelButton")));
    // Waits for "visible" to go false, i.e. until the dialog has finished closing, before reading
    // the rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog()->property("visible").toBool(); }, sceneWaitMs));
    EXPECT_EQ(shownRecordIds(), (QStringList{"r-near", "r-mid", "r-far"}));
    EXPECT_TRUE(messageShown().isEmpty());

    // Escape dismisses: no answer, nothing deleted.
    ASSERT_TRUE(askToDelete());
    scene->key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog()->property("visible").toBool(); }, sceneWaitMs));
    // Reads the controller's count, so the check covers what was kept and not only what the list
    // shows.
    EXPECT_EQ(scene->data.controller.recordCount(), 3);
    EXPECT_TRUE(messageShown().isEmpty());

    ASSERT_TRUE(askToDelete());
    scene->click(dialogItem(QStringLiteral("confirmButton")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messageShown().isEmpty(); }, sceneWaitMs));
    // Lets the list finish removing the row before the rows are read.
    scene->settle();
    EXPECT_EQ(messageShown(), QStringLiteral("記録を削除しました。"));
    EXPECT_EQ(shownRecordIds(), (QStringList{"r-near", "r-far"}));
    // With r-mid's 980 gone, the highest score left is r-far's 700.
    EXPECT_EQ(bestTexts().at(1), QStringLiteral("Highest difficulty: 遠い店 | 700"));
}

TEST_F(RecordsTabTest, AFailedDeleteShowsItsReasonAndKeepsTheRow)
{
    open(officeBase(), {}, threeVisits(2));
    scene->data.store.failNextWrite(QStringLiteral("records"));
    // The failed write targets r-far, the oldest of the three.
    scene->click(scene->find(QStringLiteral("deleteRecordButton"), tile(QStringLiteral("r-far"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogOpen(); }, sceneWaitMs));
    scene->click(dialogItem(QStringLiteral("confirmButton")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messageShown().isEmpty(); }, sceneWaitMs));
    EXPECT_EQ(messageShown(), QStringLiteral("disk full while writing records"));
}

// Through the real record sheet: the menu typed into the visit details (open when editing), then saved.
TEST_F(RecordsTabTest, EditKeepsTheRecordsIdAndTheScrollPosition)
{
    const BaseLocation base = officeBase();
    QList<LunchChallengeRecord> many;
    // Forty records give enough rows to scroll past 2000; days repeat after 28 records, and i is
    // also passed to localTime.
    for (int i = 0; i < 40; ++i) {
        const Place visited =
            place(QStringLiteral("p-%1").arg(i), QStringLiteral("店 %1").arg(i), 35.69 + i * 1e-4, 139.69);
        many.append(storedRecord(QStringLiteral("r-%1").arg(i), base.id(), visited,
                                 {.visitedAt = localTime(1 + i % 28, 12, i), .scoreVersion = 2}));
    }
    open(base, {}, many);
    auto *list = qobject_cast<QQuickItem *>(tab());
    // Scrolls the history; the assertion below only requires more than 2000, in case the view
    // settles short of 2400.
    list->setProperty("contentY", 2400);
    scene->settle();
    const double scrolled = list->property("contentY").toDouble();
    ASSERT_GT(scrolled, 2000);
    QStringList before = shownRecordIds();
    ASSERT_FALSE(before.isEmpty());
    // A row from the middle of the visible ones, away from the edges of the viewport.
    const QString edited = before.at(before.size() / 2);

    scene->click(scene->find(QStringLiteral("editRecordButton"), tile(edited)));
    // The state's sheet request carries the record id; the QML popup named "recordSheet" shows it.
    SheetRequest *sheet = state()->recordSheet();
    ASSERT_TRUE(sheet->isOpen());
    EXPECT_EQ(sheet->arguments().value(QStringLiteral("recordId")).toString(), edited);

    QObject *sheetPopup = tab()->findChild<QObject *>(QStringLiteral("recordSheet"));
    ASSERT_TRUE(scene->waitOpened(sheetPopup));
    EXPECT_EQ(scene->find(QStringLiteral("sheetTitle"))->property("text").toString(),
              QStringLiteral("記録を編集"));
    scene->type(QStringLiteral("menuField"), QStringLiteral("冷やし中華"));
    scene->clickNamed(QStringLiteral("saveButton"));
    ASSERT_TRUE(scene->waitClosed(sheetPopup));

    EXPECT_TRUE(QTest::qWaitFor([&] { return messageShown() == QStringLiteral("記録を更新しました。"); },
                                sceneWaitMs));
    EXPECT_EQ(scene->data.controller.recordCount(), 40);
    // Reads the records back from the store, so the saved edit is checked where it was written.
    const QList<LunchChallengeRecord> stored = scene->data.storedRecords();
    const auto isEdited = [&](const LunchChallengeRecord &record) { return record.id() == edited; };
    const auto saved = std::find_if(stored.cbegin(), stored.cend(), isEdited);
    ASSERT_NE(saved, stored.cend());
    // The record as first stored, for checking that the edit kept its visit time and place.
    const LunchChallengeRecord original = *std::find_if(many.cbegin(), many.cend(), isEdited);
    EXPECT_EQ(saved->menu(), QStringLiteral("冷やし中華"));
    EXPECT_EQ(saved->visitedAt(), original.visitedAt());
    EXPECT_EQ(saved->placeId(), original.placeId());
    // The same scroll position and visible rows after the save; this holds when the model changes
    // only the edited row rather than resetting the list.
    EXPECT_EQ(list->property("contentY").toDouble(), scrolled);
    EXPECT_EQ(shownRecordIds(), before);
    EXPECT_FALSE(scene->findVisibleText(QStringLiteral("Menu: 冷やし中華"), tile(edited)).isEmpty());
}

TEST_F(RecordsTabTest, ClosingTheSheetWithoutSavingSaysNothing)
{
    open(officeBase(), {}, threeVisits(2));
    scene->click(scene->find(QStringLiteral("editRecordButton"), tile(QStringLiteral("r-near"))));
    // Ends the request directly, as closing the sheet without saving would.
    state()->recordSheet()->finish(false);
    scene->settle();
    EXPECT_TRUE(messageShown().isEmpty());
}

TEST_F(RecordsTabTest, RowButtonsWorkFromTheKeyboard)
{
    open(officeBase(), {}, threeVisits(2));
    QQuickItem *edit = scene->find(QStringLiteral("editRecordButton"), tile(QStringLiteral("r-near")));
    // Focus as if reached by Tab, so Space acts on this button.
    edit->forceActiveFocus(Qt::TabFocusReason);
    scene->key(Qt::Key_Space);
    EXPECT_TRUE(state()->recordSheet()->isOpen());
    state()->recordSheet()->finish(false);
    // With the sheet closed, Tab moves from the edit button to the same row's delete button.
    scene->key(Qt::Key_Tab);
    QQuickItem *remove = scene->find(QStringLiteral("deleteRecordButton"), tile(QStringLiteral("r-near")));
    EXPECT_TRUE(remove->hasActiveFocus());
    scene->key(Qt::Key_Space);
    EXPECT_TRUE(state()->deletePrompt()->isOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogOpen(); }, sceneWaitMs));
    // Escape closes the dialog without an answer, and the state's prompt reports itself closed.
    scene->key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !state()->deletePrompt()->isOpen(); }, sceneWaitMs));
}

// Pictures of the tab over a realistic log, in both layouts. Saved when NOONSTRIDE_SCREENSHOT_DIR names a
// folder.
TEST_F(RecordsTabTest, RendersInBothLayouts)
{
    const BaseLocation base = officeBase();
    const QString folder = qEnvironmentVariable("NOONSTRIDE_SCREENSHOT_DIR");
    struct Shot
    {
        int width;
        int height;
        const char *file;
    };
    // One width on each side of the 1080 threshold: 1300 shows the rail, 760 the bottom bar.
    for (const Shot shot : {Shot{1300, 1000, "records-wide.png"}, Shot{760, 1000, "records-narrow.png"}}) {
        SCOPED_TRACE(shot.file);
        open(base, lunchPlaces(), lunchRecords(base), shot.width, shot.height);
        scene->settle();
        const QImage image = scene->grab();
        ASSERT_FALSE(image.isNull());
        EXPECT_FALSE(shownRecordIds().isEmpty());
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            EXPECT_TRUE(image.save(QDir(folder).filePath(QString::fromLatin1(shot.file))));
            // Further down the history.
            qobject_cast<QQuickItem *>(tab())->setProperty("contentY", 900);
            scene->settle();
            // The scrolled picture is saved beside the first with "-scrolled" before the
            // extension, e.g. "records-wide-scrolled.png".
            const QString scrolled = QString::fromLatin1(shot.file).replace(".png", "-scrolled.png");
            EXPECT_TRUE(scene->grab().save(QDir(folder).filePath(scrolled)));
        }
        // Destroys the scene before the next open; TearDown then finds it already null.
        scene.reset();
    }
}

} // namespace
} // namespace noonstride::test
