// The Base tab over the real home screen and controller (in-memory store, built-in mock provider).
#include "shell_scene.h"
#include "ui/tabs/base/base_form.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>

namespace noonstride::test {
namespace {

// Fixture for the Base tab tests. Each test builds its own ShellScene through open(), and the
// helpers find items by object name through scene->find. TearDown destroys the scene and then
// fails the test if any warning was recorded.
class BaseTabTest : public ::testing::Test
{
protected:
    // Runs once before any test in the suite. On the offscreen platform it switches Qt Quick to
    // the software renderer, so the scene can render and be grabbed without a hardware graphics
    // API.
    static void SetUpTestSuite()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void TearDown() override
    {
        // The scene is destroyed before the check, so warnings raised while the tab and controller
        // tear down are also caught.
        scene.reset();
        // Every recorded warning is joined into the failure message, one per line.
        EXPECT_TRUE(recorder.warnings().isEmpty()) << recorder.warnings().join('\n').toStdString();
    }

    // Seeds the in-memory store before start(), so the home screen comes up already showing the
    // stored base and records. It signs in with a remembered account and uses the built-in mock
    // provider. The width picks the layout: the Screenshots test treats 1080 and above as wide and
    // uses 900 for narrow. It replaces any earlier scene.
    ShellScene &open(const std::optional<BaseLocation> &base = std::nullopt,
                     const QList<LunchChallengeRecord> &records = {}, int width = 1300)
    {
        scene = std::make_unique<ShellScene>();
        // With no base given, nothing is stored, and the form opens in create mode.
        if (base)
            scene->data.storeBase(*base);
        scene->data.storeRecords(records);
        scene->start({.rememberedAccount = GoogleAccount{.id = QStringLiteral("g-1"),
                                                         .email = QStringLiteral("hanako@example.com"),
                                                         .displayName = QStringLiteral("Hanako"),
                                                         .idToken = QStringLiteral("t")},
                      .mockProvider = true,
                      .width = width,
                      .height = 1000});
        // EXPECT rather than ASSERT: if the home screen never appears, the failure is recorded but
        // the scene is still returned.
        EXPECT_TRUE(scene->waitForScreen(QStringLiteral("home")));
        return *scene;
    }

    // Looks an item up by object name. When it is absent, this records a failure naming the item
    // and still returns the null pointer.
    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = scene->find(name);
        EXPECT_NE(found, nullptr) << "no item " << name.toStdString();
        return found;
    }
    QString text(const QString &name) const { return item(name)->property("text").toString(); }
    QString fieldText(const QString &field) const
    {
        // The search for the inner fieldInput is rooted at the named field, so several fields can
        // share the child name.
        return scene->find(QStringLiteral("fieldInput"), item(field))->property("text").toString();
    }
    // Returns empty when the helper is hidden, so text left in a hidden helper never counts as an
    // error.
    QString fieldError(const QString &field) const
    {
        QQuickItem *helper = scene->find(QStringLiteral("fieldHelper"), item(field));
        return helper->isVisible() ? helper->property("text").toString() : QString();
    }
    // Replaces the field's text as a user does: select all, delete, then type (through the input
    // method, which is how Japanese text arrives).
    void type(const QString &field, const QString &value)
    {
        // Focusing with a mouse reason first makes the Ctrl+A and Backspace key clicks reach this
        // input and no other.
        QQuickItem *input = scene->find(QStringLiteral("fieldInput"), item(field));
        input->forceActiveFocus(Qt::MouseFocusReason);
        QTest::keyClick(&scene->view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&scene->view, Qt::Key_Backspace);
        // An empty value sends no commit, so the field ends up cleared. A string of spaces is not
        // empty and is committed as is.
        if (!value.isEmpty()) {
            QInputMethodEvent event;
            event.setCommitString(value);
            QCoreApplication::sendEvent(input, &event);
        }
        // Lets bindings and handlers react to the change before the caller reads any state.
        scene->settle();
    }
    // Metric rows are named "metric_" plus their label. A missing or hidden row gives an empty
    // string, which is how the fresh-start test expects the ride-count metric to be absent.
    QString metric(const QString &label) const
    {
        QQuickItem *row = scene->find(QStringLiteral("metric_") + label);
        return row && row->isVisible() ? row->property("value").toString() : QString();
    }
    // Reads the bar's "shown" property rather than its visibility. The result is empty whenever
    // the bar is not shown.
    QString messageShown() const
    {
        QQuickItem *bar = scene->find(QStringLiteral("transientMessage"));
        return bar && bar->property("shown").toBool() ? text(QStringLiteral("transientMessageText"))
                                                      : QString();
    }
    bool waitForMessage(const QString &expected) const
    {
        // Polls until the exact text is shown or sceneWaitMs runs out.
        return QTest::qWaitFor([&] { return messageShown() == expected; }, sceneWaitMs);
    }
    void scrollTo(const QString &name)
    {
        // The tab scrolls; bring the item into view before clicking it.
        QQuickItem *target = item(name);
        // The tab's contentItem is the flickable; if it has none, the function returns without
        // scrolling.
        QQuickItem *tab = item(QStringLiteral("baseTab"));
        auto *flickable = tab->property("contentItem").value<QQuickItem *>();
        if (!flickable)
            return;
        // The target's y is taken in the flickable's own content item, because that is the space
        // contentY scrolls.
        const double y =
            target->mapToItem(flickable->property("contentItem").value<QQuickItem *>(), {0, 0}).y();
        // Leaves the target 200 px below the top edge, clamped at 0. A target at y=150 gives
        // contentY 0; one at y=900 gives 700.
        flickable->setProperty("contentY", std::max(0.0, y - 200));
        scene->settle();
    }

    // Declared before scene, so it is destroyed after it and is still alive when the scene's
    // teardown warns.
    WarningRecorder recorder;
    std::unique_ptr<ShellScene> scene;
};

// With nothing stored, the form opens in create mode: the name field holds its default, the
// elevator switch is on, no point is selected and the delete button is hidden. The record count
// reads zero, the other four metrics show the unset text, and the ride-count metric is hidden.
TEST_F(BaseTabTest, FreshStartShowsAnEmptyFormInCreateMode)
{
    open();
    EXPECT_EQ(fieldText(QStringLiteral("baseNameField")), QStringLiteral("Office"));
    EXPECT_TRUE(fieldText(QStringLiteral("baseAddressField")).isEmpty());
    EXPECT_TRUE(scene->find(QStringLiteral("switchControl"), item(QStringLiteral("baseElevatorSwitch")))
                    ->property("checked")
                    .toBool());
    EXPECT_FALSE(item(QStringLiteral("selectedPointLine"))->isVisible());
    EXPECT_EQ(text(QStringLiteral("saveBaseButton")), QStringLiteral("保存"));
    EXPECT_FALSE(item(QStringLiteral("deleteBaseButton"))->isVisible());
    EXPECT_EQ(metric(QStringLiteral("登録記録数")), QStringLiteral("0 件"));
    for (const char *label : {"基準地点", "拠点フロア", "出入口フロア", "縦移動補助"})
        EXPECT_EQ(metric(QString::fromUtf8(label)), QStringLiteral("未設定")) << label;
    EXPECT_TRUE(metric(QStringLiteral("乗車回数")).isEmpty());
    EXPECT_FALSE(item(QStringLiteral("currentBaseCoordinates"))->isVisible());
}

TEST_F(BaseTabTest, SearchFillsTheFormFromTheFirstCandidateAndSaveStoresIt)
{
    // Pressing Return in the search field starts the search, just as the search button does in the
    // other tests.
    ShellScene &s = open();
    type(QStringLiteral("baseSearchField"), QStringLiteral("西新宿"));
    QTest::keyClick(&s.view, Qt::Key_Return);
    // Candidates arrive asynchronously from the mock provider, so the test waits on the controller
    // before reading the form.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.data.controller.baseCandidates().isEmpty(); }, sceneWaitMs));
    s.settle();
    const Place first = s.data.controller.baseCandidates().first();
    EXPECT_EQ(fieldText(QStringLiteral("baseNameField")), baseCandidateTitle(first));
    EXPECT_EQ(fieldText(QStringLiteral("baseAddressField")), first.address());
    EXPECT_EQ(fieldText(QStringLiteral("baseFloorField")), first.floorLabel());
    QQuickItem *tile = item(QStringLiteral("baseCandidate_") + first.id());
    EXPECT_TRUE(tile->property("isSelected").toBool());
    EXPECT_TRUE(s.find(QStringLiteral("selectedCheck"), tile)->isVisible());
    // The selected point shows six decimals, while the saved summary below shows four.
    EXPECT_EQ(text(QStringLiteral("selectedPointLine")),
              QStringLiteral("選択座標: %1, %2").arg(first.lat(), 0, 'f', 6).arg(first.lng(), 0, 'f', 6));

    // After saving, the form is in edit mode. The button text changes, delete appears, and the
    // stored memo is the candidate's address.
    scrollTo(QStringLiteral("saveBaseButton"));
    s.clickNamed(QStringLiteral("saveBaseButton"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("基準地点を保存しました。")));
    const std::optional<BaseLocation> stored = s.data.storedBase();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->name(), baseCandidateTitle(first));
    EXPECT_EQ(stored->lat(), first.lat());
    EXPECT_EQ(stored->lng(), first.lng());
    EXPECT_EQ(stored->memo(), first.address());
    EXPECT_EQ(metric(QStringLiteral("基準地点")), baseCandidateTitle(first));
    EXPECT_EQ(text(QStringLiteral("saveBaseButton")), QStringLiteral("修正を保存"));
    EXPECT_TRUE(item(QStringLiteral("deleteBaseButton"))->isVisible());
    EXPECT_EQ(text(QStringLiteral("currentBaseCoordinates")),
              QStringLiteral("座標: %1, %2").arg(first.lat(), 0, 'f', 4).arg(first.lng(), 0, 'f', 4));
}

TEST_F(BaseTabTest, AClickOnTheMapPicksThePointAndKeepsTheTexts)
{
    ShellScene &s = open();
    type(QStringLiteral("baseSearchField"), QStringLiteral("西新宿"));
    s.clickNamed(QStringLiteral("baseSearchButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.data.controller.baseCandidates().isEmpty(); }, sceneWaitMs));
    s.settle();
    const Place first = s.data.controller.baseCandidates().first();
    const QString name = fieldText(QStringLiteral("baseNameField"));

    scrollTo(QStringLiteral("basePickerMap"));
    QQuickItem *map = item(QStringLiteral("basePickerMap"));
    // toPoint() rounds the click. The expected coordinate is computed from that rounded point
    // mapped back into the map, so it matches the exact pixel clicked whatever the map's
    // projection.
    const QPoint click = map->mapToScene(QPointF(map->width() * 0.25, map->height() * 0.5)).toPoint();
    QVariantMap expected;
    QMetaObject::invokeMethod(map, "toCoordinate", Q_RETURN_ARG(QVariantMap, expected),
                              Q_ARG(QPointF, map->mapFromScene(QPointF(click))));
    // The coordinate is read before the click, while the map still shows the state it had when the
    // click lands.
    QTest::mouseClick(&s.view, Qt::LeftButton, {}, click);
    s.settle();

    // A click on the map replaces only the point: the name stays, and the candidate tile loses its
    // selection.
    EXPECT_EQ(fieldText(QStringLiteral("baseNameField")), name);
    EXPECT_FALSE(item(QStringLiteral("baseCandidate_") + first.id())->property("isSelected").toBool());
    const double lat = expected.value(QStringLiteral("latitude")).toDouble();
    const double lng = expected.value(QStringLiteral("longitude")).toDouble();
    EXPECT_EQ(text(QStringLiteral("selectedPointLine")),
              QStringLiteral("選択座標: %1, %2").arg(lat, 0, 'f', 6).arg(lng, 0, 'f', 6));
    QQuickItem *marker = item(QStringLiteral("basePointMarker"));
    // The marker is compared within 1e-6, the precision of the six-decimal line above.
    EXPECT_NEAR(marker->property("latitude").toDouble(), lat, 1e-6);
    EXPECT_NEAR(marker->property("longitude").toDouble(), lng, 1e-6);
}

// Two checks in order. A name of only spaces counts as missing: it shows a field error and no
// transient message. With a name but no chosen point, the save is refused with a message and
// nothing is stored.
TEST_F(BaseTabTest, SavingAsksForANameAndAPoint)
{
    ShellScene &s = open();
    type(QStringLiteral("baseNameField"), QStringLiteral("   "));
    scrollTo(QStringLiteral("saveBaseButton"));
    s.clickNamed(QStringLiteral("saveBaseButton"));
    EXPECT_EQ(fieldError(QStringLiteral("baseNameField")), QStringLiteral("必須です"));
    EXPECT_TRUE(messageShown().isEmpty());

    type(QStringLiteral("baseNameField"), QStringLiteral("本社"));
    // The error clears as soon as a valid name is typed, before any new save.
    EXPECT_TRUE(fieldError(QStringLiteral("baseNameField")).isEmpty());
    scrollTo(QStringLiteral("saveBaseButton"));
    s.clickNamed(QStringLiteral("saveBaseButton"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("先に基準地点候補を選んでください。")));
    EXPECT_FALSE(s.data.storedBase().has_value());
}

// Opening with a stored base starts in edit mode with its id. Saving keeps that id.
TEST_F(BaseTabTest, EditingKeepsTheIdAndARideCountSurvivesTheSwitch)
{
    ShellScene &s = open(officeBase(QStringLiteral("1700000000000")));
    EXPECT_EQ(fieldText(QStringLiteral("baseNameField")), QStringLiteral("本社"));
    EXPECT_EQ(text(QStringLiteral("saveBaseButton")), QStringLiteral("修正を保存"));
    type(QStringLiteral("baseNameField"), QStringLiteral("新本社"));
    type(QStringLiteral("baseRideCountField"), QStringLiteral("2"));
    scrollTo(QStringLiteral("baseElevatorSwitch"));
    // Turning the elevator switch off hides the ride-count field. The 2 typed into it before is
    // still saved, as the checks below show.
    s.click(s.find(QStringLiteral("switchControl"), item(QStringLiteral("baseElevatorSwitch"))));
    EXPECT_FALSE(item(QStringLiteral("baseRideCountField"))->isVisible());
    scrollTo(QStringLiteral("saveBaseButton"));
    s.clickNamed(QStringLiteral("saveBaseButton"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("基準地点を保存しました。")));
    const std::optional<BaseLocation> stored = s.data.storedBase();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->id(), QStringLiteral("1700000000000"));
    EXPECT_EQ(stored->name(), QStringLiteral("新本社"));
    EXPECT_FALSE(stored->hasElevator());
    EXPECT_EQ(stored->elevatorRideCount(), 2);
    EXPECT_EQ(metric(QStringLiteral("縦移動補助")), QStringLiteral("階段中心"));
}

// failNextWrite makes the next write to "base_location" fail. The user sees some message other
// than success, the typed name stays in the form, and the store keeps the old name.
TEST_F(BaseTabTest, AFailedSaveSaysWhyAndKeepsTheForm)
{
    ShellScene &s = open(officeBase());
    type(QStringLiteral("baseNameField"), QStringLiteral("新本社"));
    s.data.store.failNextWrite(QStringLiteral("base_location"));
    scrollTo(QStringLiteral("saveBaseButton"));
    s.clickNamed(QStringLiteral("saveBaseButton"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messageShown().isEmpty(); }, sceneWaitMs));
    EXPECT_NE(messageShown(), QStringLiteral("基準地点を保存しました。"));
    EXPECT_EQ(fieldText(QStringLiteral("baseNameField")), QStringLiteral("新本社"));
    EXPECT_EQ(s.data.storedBase()->name(), QStringLiteral("本社"));
}

// The save button is never disabled: pressed again while a save runs, it saves the same base once more.
TEST_F(BaseTabTest, SavingTwiceAtOnceWritesOneBaseTwice)
{
    ShellScene &s = open();
    type(QStringLiteral("baseSearchField"), QStringLiteral("西新宿"));
    s.clickNamed(QStringLiteral("baseSearchButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.data.controller.baseCandidates().isEmpty(); }, sceneWaitMs));
    s.settle();
    // The gate holds the first base write pending, so the second click arrives while that save is
    // still running.
    const std::shared_ptr<Gate> gate = s.data.store.holdNext(QStringLiteral("base_location"));
    scrollTo(QStringLiteral("saveBaseButton"));
    s.clickNamed(QStringLiteral("saveBaseButton"));
    s.data.nowMicros += 5'000'000; // a later first-save id, were a second base made
    s.clickNamed(QStringLiteral("saveBaseButton"));
    gate->open();
    // Both writes reach the store once the gate opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.data.store.writeCount(QStringLiteral("base_location")) == 2; },
                                sceneWaitMs));
    s.settle();
    ASSERT_TRUE(s.data.storedBase().has_value());
    // The id is pinnedNowMicros in milliseconds, taken before the clock moved on. Both saves wrote
    // the same base, and no newer id was minted.
    EXPECT_EQ(s.data.storedBase()->id(), QString::number(pinnedNowMicros / 1000));
    // The controller's current base agrees with what ended up in the store.
    EXPECT_EQ(s.data.controller.baseLocation()->id(), s.data.storedBase()->id());
}

// Opt-in pictures of the tab, empty and with a stored base and candidates, in both layouts.
TEST_F(BaseTabTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("NOONSTRIDE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "NOONSTRIDE_SCREENSHOT_DIR is not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Builds one scene per width; 1300 and 900 fall on either side of the 1080 wide/narrow split.
    for (const int width : {1300, 900}) {
        ShellScene &s = open(std::nullopt, {}, width);
        const QString layout = width >= 1080 ? QStringLiteral("wide") : QStringLiteral("narrow");
        // Short pauses give rendering and the transient message time to appear before each grab.
        QTest::qWait(300);
        EXPECT_TRUE(s.grab().save(QDir(folder).filePath(QStringLiteral("base-empty-%1.png").arg(layout))));
        type(QStringLiteral("baseSearchField"), QStringLiteral("西新宿"));
        s.clickNamed(QStringLiteral("baseSearchButton"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !s.data.controller.baseCandidates().isEmpty(); }, sceneWaitMs));
        scrollTo(QStringLiteral("saveBaseButton"));
        s.clickNamed(QStringLiteral("saveBaseButton"));
        QTest::qWait(400);
        EXPECT_TRUE(s.grab().save(QDir(folder).filePath(QStringLiteral("base-saved-%1.png").arg(layout))));
        scrollTo(QStringLiteral("currentBaseCoordinates"));
        EXPECT_TRUE(s.grab().save(QDir(folder).filePath(QStringLiteral("base-summary-%1.png").arg(layout))));
        // Destroys this width's scene before the next pass builds its own.
        scene.reset();
    }
}

// Builds count records for baseId with ids r-0…, then others records for otherBaseId with ids
// o-0…, all at one place. For example, ("base-1", 3, "old-base", 2) gives r-0, r-1, r-2, o-0 and
// o-1.
QList<LunchChallengeRecord> recordsOf(const QString &baseId, int count, const QString &otherBaseId,
                                      int others)
{
    QList<LunchChallengeRecord> records;
    const Place visited = place(QStringLiteral("p-1"), QStringLiteral("麺処"), 35.69, 139.69);
    for (int i = 0; i < count; ++i)
        records.append(storedRecord(QStringLiteral("r-%1").arg(i), baseId, visited));
    for (int i = 0; i < others; ++i)
        records.append(storedRecord(QStringLiteral("o-%1").arg(i), otherBaseId, visited));
    return records;
}

TEST_F(BaseTabTest, DeletingAsksWithTheRecordCountThenResetsTheForm)
{
    ShellScene &s = open(officeBase(QStringLiteral("base-1")),
                         recordsOf(QStringLiteral("base-1"), 3, QStringLiteral("old-base"), 2));
    // Every record counts, those of other bases too.
    EXPECT_EQ(metric(QStringLiteral("登録記録数")), QStringLiteral("5 件"));
    // The search text typed here must survive the reset after deletion.
    type(QStringLiteral("baseSearchField"), QStringLiteral("丸の内"));

    // Cancelling changes nothing.
    scrollTo(QStringLiteral("deleteBaseButton"));
    s.clickNamed(QStringLiteral("deleteBaseButton"));
    // The confirm text counts only the three records of this base, while the metric above counts
    // all five.
    EXPECT_TRUE(text(QStringLiteral("confirmMessage")).contains(QStringLiteral(" 3 件の記録")));
    s.clickNamed(QStringLiteral("cancelButton"));
    EXPECT_TRUE(s.data.storedBase().has_value());
    EXPECT_EQ(s.data.storedRecords().size(), 5);

    s.clickNamed(QStringLiteral("deleteBaseButton"));
    EXPECT_EQ(text(QStringLiteral("confirmTitle")), QStringLiteral("基準地点を削除しますか？"));
    // Confirming removes the base and its own records only, leaving o-0 and o-1. The form returns
    // to create-mode defaults, but the search text stays.
    s.clickNamed(QStringLiteral("confirmButton"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("基準地点と 3 件の記録を削除しました。")));
    EXPECT_FALSE(s.data.storedBase().has_value());
    EXPECT_EQ(idsOf(s.data.storedRecords()), (QStringList{"o-0", "o-1"}));
    EXPECT_EQ(fieldText(QStringLiteral("baseNameField")), QStringLiteral("Office"));
    EXPECT_TRUE(fieldText(QStringLiteral("baseFloorField")).isEmpty());
    EXPECT_EQ(fieldText(QStringLiteral("baseSearchField")), QStringLiteral("丸の内"));
    EXPECT_FALSE(item(QStringLiteral("selectedPointLine"))->isVisible());
    EXPECT_EQ(text(QStringLiteral("saveBaseButton")), QStringLiteral("保存"));
}

// With no records for the base, both the confirm text and the result message take their
// record-free forms.
TEST_F(BaseTabTest, DeletingABaseWithoutRecordsSaysSo)
{
    ShellScene &s = open(officeBase());
    scrollTo(QStringLiteral("deleteBaseButton"));
    s.clickNamed(QStringLiteral("deleteBaseButton"));
    EXPECT_EQ(
        text(QStringLiteral("confirmMessage")),
        QStringLiteral("基準地点の設定を削除します。登録地や記録がないため、関連データの削除はありません。"));
    s.clickNamed(QStringLiteral("confirmButton"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("基準地点を削除しました。")));
}

} // namespace
} // namespace noonstride::test
