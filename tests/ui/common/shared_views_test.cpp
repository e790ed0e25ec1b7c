// The shared views of the screens in one gallery scene (Gallery.qml), driven as a user drives them:
// clicks, keys and drags on the offscreen platform.
#include "quick_scene.h"
#include "ui/common/confirmation_prompt.h"
#include "ui/common/sheet_request.h"
#include "ui/common/transient_messages.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <optional>

namespace noonstride::test {
namespace {

// Awaits the task and stores its value in answer. A test can therefore start an ask without
// blocking and then poll answer.has_value() while it drives the UI. Callers drop the returned
// task, so answer is the only way the result comes back, and it must stay in scope until that wait
// ends.
template<typename T> QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T> &answer)
{
    answer = co_await task;
}

// Each test loads a fresh Gallery.qml into the scene's view. recorder is declared before scene, so
// it is constructed first and destroyed last. Any warning it holds at teardown fails the test.
class SharedViewsTest : public ::testing::Test
{
protected:
    // Qt's graphics API must be chosen before any QQuickWindow exists. The software renderer is
    // picked only on the offscreen platform; other platforms keep their default.
    static void SetUpTestSuite()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void SetUp() override
    {
        // The window takes the gallery's own size, so the sheet's height check and the drag
        // coordinates below are measured against it.
        scene.view.setResizeMode(QQuickView::SizeViewToRootObject);
        // NOONSTRIDE_UI_TEST_DIR is a compile-time string naming the folder that holds
        // Gallery.qml.
        scene.view.setSource(
            QUrl::fromLocalFile(QDir(QStringLiteral(NOONSTRIDE_UI_TEST_DIR)).filePath("Gallery.qml")));
        // A failure here ends SetUp and skips the test body, and the QML load errors are printed
        // with it.
        ASSERT_EQ(scene.view.status(), QQuickView::Ready) << scene.errorsText().toStdString();
        scene.view.show();
        // Clicks and keys are sent only after the window is exposed, so they reach a mapped
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.view));
        scene.settle();
    }

    void TearDown() override
    {
        // Unloading the gallery before the check means warnings printed while its items are torn
        // down also fail the test.
        scene.view.setSource(QUrl());
        EXPECT_TRUE(recorder.warnings().isEmpty()) << recorder.warnings().join('\n').toStdString();
    }

    QQuickItem *root() const { return scene.view.rootObject(); }
    QVariant rootValue(const char *name) const { return root()->property(name); }
    // Gallery exposes its helper objects (messages, prompt, sheetRequest, the pickers) as
    // properties of the root item.
    template<typename T> T *object(const char *name) const { return root()->property(name).value<T *>(); }
    QQuickItem *item(const QString &name) const
    {
        // The failure is recorded as non-fatal and null is still returned, so the calling test
        // keeps running.
        QQuickItem *found = scene.find(name);
        EXPECT_NE(found, nullptr) << "no item " << name.toStdString();
        return found;
    }
    // The visible label text of a form field's helper line.
    QString helperOf(const QString &field) const
    {
        QQuickItem *helper = scene.find(QStringLiteral("fieldHelper"), item(field));
        // Gives an empty string when the helper is absent or hidden. Hidden therefore reads the
        // same as no helper text.
        return helper && helper->isVisible() ? helper->property("text").toString() : QString();
    }
    // A Qt Quick Controls popup reports opened only once its enter transition has finished.
    bool popupShown(QObject *popup) const { return popup->property("opened").toBool(); }
    bool waitClosed(QObject *popup) const
    {
        // visible stays true until the exit transition ends. The result is false if the popup is
        // still visible after sceneWaitMs.
        return QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, sceneWaitMs);
    }

    WarningRecorder recorder;
    QuickScene scene;
};

// The required field's label carries a trailing asterisk and its helper line shows one text, while
// the optional field shows another. Setting the root's fieldError replaces the required field's
// helper text.
TEST_F(SharedViewsTest, FormFieldShowsLabelHelperAndError)
{
    const QQuickItem *label = scene.find(QStringLiteral("fieldLabel"), item(QStringLiteral("requiredField")));
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("店舗名 *"));
    EXPECT_EQ(helperOf(QStringLiteral("requiredField")), QStringLiteral("必須"));
    EXPECT_EQ(helperOf(QStringLiteral("optionalField")), QStringLiteral("任意"));

    root()->setProperty("fieldError", QStringLiteral("必須です"));
    scene.settle();
    EXPECT_EQ(helperOf(QStringLiteral("requiredField")), QStringLiteral("必須です"));

    // Typing reaches the owner through `edited`.
    scene.click(scene.find(QStringLiteral("fieldInput"), item(QStringLiteral("requiredField"))));
    // Each character of the word is sent as a separate key click to the focused input.
    for (const char c : std::string("Lunch"))
        QTest::keyClick(&scene.view, c);
    scene.settle();
    EXPECT_EQ(rootValue("fieldText").toString(), QStringLiteral("Lunch"));
    // And what the owner sets shows in the field.
    root()->setProperty("fieldText", QStringLiteral("Soba"));
    scene.settle();
    EXPECT_EQ(scene.find(QStringLiteral("fieldInput"), item(QStringLiteral("requiredField")))
                  ->property("text")
                  .toString(),
              QStringLiteral("Soba"));
}

TEST_F(SharedViewsTest, SwitchAndCheckBoxToggleFromTheControlAndTheTexts)
{
    // The switch starts on: clicking the control turns switchOn off, and clicking its label text
    // turns it back on.
    scene.click(scene.find(QStringLiteral("switchControl"), item(QStringLiteral("switchRow"))));
    EXPECT_FALSE(rootValue("switchOn").toBool());
    scene.click(scene.findVisibleText(QStringLiteral("拠点側にエレベータあり")).value(0));
    EXPECT_TRUE(rootValue("switchOn").toBool());

    // The check box starts off, and its description text toggles it just as the box does.
    scene.click(scene.find(QStringLiteral("checkControl"), item(QStringLiteral("checkRow"))));
    EXPECT_TRUE(rootValue("checkOn").toBool());
    scene.click(scene.findVisibleText(QStringLiteral("Yahoo候補の要約とraw JSONを確認します。")).value(0));
    EXPECT_FALSE(rootValue("checkOn").toBool());
    // The owner's value wins over the control's own toggling.
    root()->setProperty("checkOn", true);
    scene.settle();
    EXPECT_TRUE(scene.find(QStringLiteral("checkControl"))->property("checked").toBool());
}

TEST_F(SharedViewsTest, ChipsKeepExactlyOneSelected)
{
    scene.clickNamed(QStringLiteral("chip_1"));
    EXPECT_EQ(rootValue("chipIndex").toInt(), 1);
    // Tapping the selected chip keeps it selected.
    scene.clickNamed(QStringLiteral("chip_1"));
    EXPECT_EQ(rootValue("chipIndex").toInt(), 1);
    // Every click is reported, even one on the chip that is already selected. Two clicks give two
    // activations with the index still 1.
    EXPECT_EQ(rootValue("chipActivations").toList().size(), 2);
    EXPECT_TRUE(item(QStringLiteral("chip_1"))->property("selected").toBool());
    EXPECT_FALSE(item(QStringLiteral("chip_0"))->property("selected").toBool());
    // Arrow keys move the choice from a focused chip.
    item(QStringLiteral("chip_1"))->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Left);
    EXPECT_EQ(rootValue("chipIndex").toInt(), 0);
}

TEST_F(SharedViewsTest, BusyButtonsShowTheRingAndKeepTheirSize)
{
    QQuickItem *search = item(QStringLiteral("busyLabelButton"));
    // The idle width is kept so the button can be shown to return to it exactly once busy ends.
    const double width = search->width();
    root()->setProperty("busy", true);
    scene.settle();
    EXPECT_TRUE(scene.find(QStringLiteral("buttonBusyRing"), search)->isVisible());
    EXPECT_FALSE(search->isEnabled());
    // A busy button that shows only its label hides the label, keeps at least 64 wide and stops
    // taking input.
    EXPECT_TRUE(scene.findVisibleText(QStringLiteral("検索"), search).isEmpty());
    EXPECT_GE(search->width(), 64);
    // With the label kept, the ring takes the icon's place.
    QQuickItem *filled = item(QStringLiteral("filledButton"));
    EXPECT_TRUE(scene.find(QStringLiteral("buttonBusyRing"), filled)->isVisible());
    EXPECT_FALSE(scene.findVisibleText(QStringLiteral("基準地点を検索"), filled).isEmpty());
    root()->setProperty("busy", false);
    scene.settle();
    EXPECT_EQ(search->width(), width);
}

TEST_F(SharedViewsTest, TransientMessageShowsTheNewestAndGoes)
{
    auto *messages = object<TransientMessages>("messages");
    // A 300 ms duration keeps the wait below within sceneWaitMs.
    messages->setDurationMs(300);
    messages->show(QStringLiteral("基準地点を保存しました。"));
    // The second show comes before any settle, so only the newest text must reach the bar.
    messages->show(QStringLiteral("ランチ記録を保存しました。"));
    scene.settle();
    QQuickItem *bar = item(QStringLiteral("transientMessage"));
    EXPECT_EQ(scene.find(QStringLiteral("transientMessageText"))->property("text").toString(),
              QStringLiteral("ランチ記録を保存しました。"));
    // shown becomes true at once. The bar then turns visible, and turns hidden again after the
    // duration.
    EXPECT_TRUE(bar->property("shown").toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, sceneWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->isVisible(); }, sceneWaitMs));
}

TEST_F(SharedViewsTest, ConfirmDialogAnswersThePrompt)
{
    auto *prompt = object<ConfirmationPrompt>("prompt");
    const struct
    {
        const char *action;
        bool expected;
    } cases[] = {{"confirm", true}, {"cancel", false}, {"escape", false}, {"outside", false}};
    // One prompt object serves all four cases. Each pass checks that the prompt is closed and
    // settles the scene, so the next ask starts from a closed dialog.
    for (const auto &c : cases) {
        std::optional<bool> answer;
        keep(prompt->ask(QStringLiteral("基準地点を削除しますか？"),
                         QStringLiteral("削除後は元に戻せません。")),
             answer);
        scene.settle();
        QObject *dialog = scene.find(QStringLiteral("confirmTitle"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->property("text").toString(), QStringLiteral("基準地点を削除しますか？"));
        // "キャンセル" comes before "削除".
        QQuickItem *cancel = item(QStringLiteral("cancelButton"));
        QQuickItem *confirm = item(QStringLiteral("confirmButton"));
        // Positions are compared in scene coordinates because the two buttons may sit in different
        // parents.
        EXPECT_LT(cancel->mapToScene({0, 0}).x(), confirm->mapToScene({0, 0}).x());
        const std::string action = c.action;
        if (action == "confirm")
            scene.click(confirm);
        else if (action == "cancel")
            scene.click(cancel);
        else if (action == "escape")
            scene.key(Qt::Key_Escape);
        else
            QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, sceneWaitMs)) << c.action;
        // The optional is compared with a bool, so an empty answer also fails this check.
        EXPECT_EQ(answer, c.expected) << c.action;
        EXPECT_FALSE(prompt->isOpen());
        scene.settle();
    }
}

TEST_F(SharedViewsTest, SheetGivesItsResultOnEveryWayOfClosing)
{
    auto *request = object<SheetRequest>("sheetRequest");
    // findChild searches the QObject tree, which also holds the popup sheet that is not a child
    // item of the root.
    QObject *sheet = scene.view.rootObject()->findChild<QObject *>(QStringLiteral("sheet"));
    ASSERT_NE(sheet, nullptr);
    const char *actions[] = {"save", "escape", "outside", "drag"};
    for (const char *action : actions) {
        std::optional<bool> result;
        // Waiting until position reaches 1.0 lets the sheet finish rising before any action, so a
        // drag or outside click does not hit it mid-animation.
        keep(request->open({}), result);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return sheet->property("position").toDouble() == 1.0; }, sceneWaitMs));
        scene.settle();
        QQuickItem *save = item(QStringLiteral("sheetSave"));
        // The sheet rises from the bottom and fits the window.
        EXPECT_LE(sheet->property("height").toDouble(), scene.view.height());
        const std::string which = action;
        if (which == "save") {
            scene.click(save);
        } else if (which == "escape") {
            scene.key(Qt::Key_Escape);
        } else if (which == "outside") {
            QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            // The drag starts 10 px below the sheet's top edge and moves down in 20 px steps, 5 ms
            // apart, ending 2 px above the window's bottom. For example, an 800-high view with a
            // 400-high sheet presses at y 410, moves through 430 to 790 and releases at 798.
            const double top = scene.view.height() - sheet->property("height").toDouble();
            const QPoint from(scene.view.width() / 2, int(top) + 10);
            const QPoint to(from.x(), scene.view.height() - 2);
            QTest::mousePress(&scene.view, Qt::LeftButton, {}, from);
            for (int y = from.y() + 20; y < to.y(); y += 20)
                QTest::mouseMove(&scene.view, QPoint(from.x(), y), 5);
            QTest::mouseRelease(&scene.view, Qt::LeftButton, {}, to);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, sceneWaitMs)) << action;
        // Only save gives true; escape, outside and drag all give false.
        EXPECT_EQ(result, which == "save") << action;
        // The sheet must be fully hidden before the next loop opens it again.
        EXPECT_TRUE(waitClosed(sheet)) << action;
    }
}

TEST_F(SharedViewsTest, DatePickerKeepsItsBoundsAndWorksFromTheKeyboard)
{
    QObject *picker = object<QObject>("datePicker");
    // A preselected day before the first date starts at the first date; no earlier month can be shown.
    QMetaObject::invokeMethod(picker, "ask", Q_ARG(QVariant, 2020), Q_ARG(QVariant, 1), Q_ARG(QVariant, 1),
                              Q_ARG(QVariant, 2100), Q_ARG(QVariant, 1), Q_ARG(QVariant, 1),
                              Q_ARG(QVariant, 2019), Q_ARG(QVariant, 12), Q_ARG(QVariant, 31));
    EXPECT_TRUE(QTest::qWaitFor([&] { return popupShown(picker); }, sceneWaitMs));
    scene.settle();
    EXPECT_EQ(item(QStringLiteral("datePickerSelection"))->property("text").toString(),
              QStringLiteral("2020/1/1"));
    EXPECT_FALSE(item(QStringLiteral("previousMonthButton"))->isEnabled());
    // Left from the first date stays on 2020/1/1.
    scene.key(Qt::Key_Left);
    EXPECT_EQ(item(QStringLiteral("datePickerSelection"))->property("text").toString(),
              QStringLiteral("2020/1/1"));
    // Right moves to 1/2, Down moves a week to 1/9, and PageDown moves a month to 2/9. That is the
    // date Return confirms below.
    scene.key(Qt::Key_Right);
    scene.key(Qt::Key_Down);
    scene.key(Qt::Key_PageDown);
    EXPECT_EQ(item(QStringLiteral("datePickerMonth"))->property("text").toString(),
              QStringLiteral("2020年2月"));
    scene.key(Qt::Key_Return);
    EXPECT_TRUE(waitClosed(picker));
    EXPECT_EQ(rootValue("pickedDate").toList(), (QVariantList{2020, 2, 9}));

    // A click on a day then OK; Escape dismisses without a date.
    QMetaObject::invokeMethod(picker, "ask", Q_ARG(QVariant, 2020), Q_ARG(QVariant, 1), Q_ARG(QVariant, 1),
                              Q_ARG(QVariant, 2100), Q_ARG(QVariant, 1), Q_ARG(QVariant, 1),
                              Q_ARG(QVariant, 2025), Q_ARG(QVariant, 3), Q_ARG(QVariant, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return popupShown(picker); }, sceneWaitMs));
    scene.settle();
    // day_20 names a day cell of the shown month, here March 2025, so it picks 2025/3/20.
    scene.clickNamed(QStringLiteral("day_20"));
    scene.clickNamed(QStringLiteral("datePickerOk"));
    EXPECT_TRUE(waitClosed(picker));
    EXPECT_EQ(rootValue("pickedDate").toList(), (QVariantList{2025, 3, 20}));

    QMetaObject::invokeMethod(picker, "ask", Q_ARG(QVariant, 2020), Q_ARG(QVariant, 1), Q_ARG(QVariant, 1),
                              Q_ARG(QVariant, 2100), Q_ARG(QVariant, 1), Q_ARG(QVariant, 1),
                              Q_ARG(QVariant, 2025), Q_ARG(QVariant, 3), Q_ARG(QVariant, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return popupShown(picker); }, sceneWaitMs));
    scene.key(Qt::Key_Escape);
    EXPECT_TRUE(waitClosed(picker));
    // Escape only counts a dismissal; pickedDate keeps the date from the previous pick.
    EXPECT_EQ(rootValue("dateDismissals").toInt(), 1);
    EXPECT_EQ(rootValue("pickedDate").toList(), (QVariantList{2025, 3, 20}));
}

TEST_F(SharedViewsTest, TimePickerWorksFromTheKeyboard)
{
    QObject *picker = object<QObject>("timePicker");
    QMetaObject::invokeMethod(picker, "ask", Q_ARG(QVariant, 9), Q_ARG(QVariant, 7));
    EXPECT_TRUE(QTest::qWaitFor([&] { return popupShown(picker); }, sceneWaitMs));
    scene.settle();
    // Starting from 9:07, Down moves the hour to 10, Right switches to the minutes, and Up moves
    // them from 7 to 6. Enter then confirms 10:06.
    scene.key(Qt::Key_Down);
    scene.key(Qt::Key_Right);
    scene.key(Qt::Key_Up);
    scene.key(Qt::Key_Enter);
    EXPECT_TRUE(waitClosed(picker));
    EXPECT_EQ(rootValue("pickedTime").toList(), (QVariantList{10, 6}));

    QMetaObject::invokeMethod(picker, "ask", Q_ARG(QVariant, 23), Q_ARG(QVariant, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return popupShown(picker); }, sceneWaitMs));
    scene.key(Qt::Key_Down); // wraps to 00
    scene.key(Qt::Key_Escape);
    EXPECT_TRUE(waitClosed(picker));
    EXPECT_EQ(rootValue("timeDismissals").toInt(), 1);
    // The hour wrapped by Down is discarded by Escape, so the earlier 10:06 remains.
    EXPECT_EQ(rootValue("pickedTime").toList(), (QVariantList{10, 6}));
}

TEST_F(SharedViewsTest, EmptySectionCardIsPaddedAlikeAboveAndBelow)
{
    QQuickItem *card = item(QStringLiteral("emptyCard"));
    const QList<QQuickItem *> subtitles = scene.findVisibleText(
        QStringLiteral("Yahoo検索ベースで基準地点候補を探し、選んだ地点を拠点として保存します。"), card);
    ASSERT_EQ(subtitles.size(), 1);
    const QQuickItem *subtitle = subtitles.first();
    // The gap is the card's height minus the subtitle's bottom edge in card coordinates. For
    // example, a 120-high card with the subtitle at y 80 and 20 high gives 20.
    const double bottomGap = card->height() - (subtitle->mapToItem(card, {0, 0}).y() + subtitle->height());
    EXPECT_NEAR(bottomGap, 20, 0.5);
}

// Opt-in pictures of the gallery and of each popup, for looking at the controls' one look.
TEST_F(SharedViewsTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("NOONSTRIDE_SCREENSHOT_DIR");
    // Unless the variable names a folder, the test is skipped, so ordinary runs write no files.
    if (folder.isEmpty())
        GTEST_SKIP() << "NOONSTRIDE_SCREENSHOT_DIR is not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto shoot = [&](const char *name) {
        // A fixed wait is used because popups give no single completion signal here.
        QTest::qWait(400); // popups and colours finish their animations
        EXPECT_TRUE(scene.grab().save(QDir(folder).filePath(QString::fromLatin1(name)))) << name;
    };
    // The gallery shot shows an error helper, a focused input and busy buttons at once.
    root()->setProperty("fieldError", QStringLiteral("必須です"));
    item(QStringLiteral("optionalField"))
        ->findChild<QQuickItem *>(QStringLiteral("fieldInput"))
        ->forceActiveFocus();
    root()->setProperty("busy", true);
    shoot("gallery.png");
    root()->setProperty("busy", false);

    std::optional<bool> answer;
    keep(object<ConfirmationPrompt>("prompt")->ask(
             QStringLiteral("基準地点を削除しますか？"),
             QStringLiteral("この基準地点に紐づく登録地と 3 件の記録も削除します。削除後は元に戻せません。")),
         answer);
    shoot("gallery-dialog.png");
    // Each popup is answered or finished before the next is opened, so every picture shows one
    // popup.
    object<ConfirmationPrompt>("prompt")->answer(false);

    std::optional<bool> result;
    keep(object<SheetRequest>("sheetRequest")->open({}), result);
    shoot("gallery-sheet.png");
    object<SheetRequest>("sheetRequest")->finish(false);
    // Lets the sheet's exit animation end before the date picker opens.
    QTest::qWait(400);

    QMetaObject::invokeMethod(object<QObject>("datePicker"), "ask", Q_ARG(QVariant, 2020), Q_ARG(QVariant, 1),
                              Q_ARG(QVariant, 1), Q_ARG(QVariant, 2100), Q_ARG(QVariant, 1),
                              Q_ARG(QVariant, 1), Q_ARG(QVariant, 2025), Q_ARG(QVariant, 3),
                              Q_ARG(QVariant, 5));
    shoot("gallery-date.png");
    scene.key(Qt::Key_Escape);
    QMetaObject::invokeMethod(object<QObject>("timePicker"), "ask", Q_ARG(QVariant, 9), Q_ARG(QVariant, 7));
    shoot("gallery-time.png");
    scene.key(Qt::Key_Escape);
    // The message shot is last, and TearDown's unloading removes the bar.
    object<TransientMessages>("messages")->show(QStringLiteral("ランチ記録を保存しました。"));
    shoot("gallery-message.png");
}

} // namespace
} // namespace noonstride::test
